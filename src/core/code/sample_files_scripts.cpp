// The samples in JavaScript, PHP, Ruby and R.
#include "core/code/sample_files.hpp"

#include <array>

namespace quav::core::code::samples {
namespace {

// A message passes from handleNotify into the queue and is sent later by the worker, which is why
// the reply is 202, accepted, and not a result of the sending. The worker wakes every 1000 ms and
// drain takes messages from the front until none is left, so they go out in the order they came.
// Channel.send returns the number of the attempt that worked: 1 for a message with a recipient, or
// 0 after three rounds without one. EmailChannel fills in a missing subject before it calls the
// shared send; SmsChannel uses that send unchanged.
constexpr std::array kNotificationApi{
    SampleFile{"src/channels.js", R"js(const { MAX_RETRIES } = require('./config');

let deliveredTotal = 0;

/** A way to reach a person, tried a few times before giving up. */
class Channel {
  constructor(kind) {
    this.kind = kind;
  }

  send(message) {
    for (let attempt = 1; attempt <= MAX_RETRIES; attempt++) {
      if (message.to) {
        deliveredTotal++;
        return attempt;
      }
    }
    return 0;
  }
}

/** Sends messages by e-mail through the mail relay. */
class EmailChannel extends Channel {
  constructor(relay) {
    super('email');
    this.relay = relay;
  }

  send(message) {
    message.subject = message.subject || 'Notification';
    return super.send(message);
  }
}

class SmsChannel extends Channel {
  constructor() {
    super('sms');
  }
}

function deliver(channel, message) {
  return channel.send(message);
}

module.exports = { Channel, EmailChannel, SmsChannel };
)js"},
    SampleFile{"src/config.js", R"js(const MAX_RETRIES = 3;
const RETRY_DELAY_MS = 500;

module.exports = { MAX_RETRIES, RETRY_DELAY_MS };
)js"},
    SampleFile{"src/queue.js", R"js(/** Messages waiting for the worker, oldest first. */
class Queue {
  constructor() {
    this.messages = [];
  }

  push(message) {
    this.messages.push(message);
  }

  drain(channel) {
    while (this.messages.length > 0) {
      channel.send(this.messages.shift());
    }
  }
}

module.exports = { Queue };
)js"},
    SampleFile{"src/server.js", R"js(const { Queue } = require('./queue');
const { EmailChannel, SmsChannel } = require('./channels');

const queue = new Queue();

/** POST /notify: queues one message for the worker to send. */
function handleNotify(request) {
  queue.push({ to: request.body.to, text: request.body.text });
  return { status: 202 };
}

function startWorker(useSms) {
  const channel = useSms ? new SmsChannel() : new EmailChannel('smtp.local');
  return setInterval(() => queue.drain(channel), 1000);
}

module.exports = { handleNotify, startWorker };
)js"},
};

// Each text starts directly after the opening parenthesis, so the PHP tag is the first thing in
// the file; a line break before it would count as output ahead of the namespace declaration.
// handle_checkout builds a new Cart and Gateway for each request, so the charge number in its
// receipt is 1. Cart::total adds up price times quantity and then applies the tax: two items at 10
// give a net 20 and a total of 24. Rounding to two decimals happens in Gateway::charge, while the
// log line written after the charge holds the unrounded total.
constexpr std::array kWebShopCheckout{
    SampleFile{"public/index.php", R"php(<?php

require_once __DIR__ . '/../src/Models/Product.php';
require_once __DIR__ . '/../src/Models/Cart.php';
require_once __DIR__ . '/../src/Services/Checkout.php';

use App\Models\Cart;
use App\Models\Product;
use App\Payments\Gateway;
use App\Services\Checkout;

function handle_checkout($request)
{
    $cart = new Cart();
    foreach ($request['items'] as $line) {
        $cart->add(new Product($line['sku'], $line['price']), $line['quantity']);
    }
    $checkout = new Checkout(new Gateway());
    return $checkout->placeOrder($cart, $request['token']);
}
)php"},
    SampleFile{"src/Models/Cart.php", R"php(<?php

namespace App\Models;

/**
 * The products a shopper has chosen, priced with tax.
 */
class Cart
{
    const TAX_RATE = 0.2;

    private $items = [];

    public function add(Product $product, $quantity)
    {
        $this->items[] = ['product' => $product, 'quantity' => $quantity];
    }

    public function total()
    {
        $net = 0;
        foreach ($this->items as $line) {
            $net += $line['product']->price * $line['quantity'];
        }
        return $net * (1 + self::TAX_RATE);
    }
}
)php"},
    SampleFile{"src/Models/Product.php", R"php(<?php

namespace App\Models;

/**
 * Something the shop sells, known by its stock-keeping unit.
 */
class Product
{
    public $sku;
    public $price;

    public function __construct($sku, $price)
    {
        $this->sku = $sku;
        $this->price = $price;
    }
}
)php"},
    SampleFile{"src/Payments/Gateway.php", R"php(<?php

namespace App\Payments;

/**
 * Charges cards through the payment provider and counts the charges made.
 */
class Gateway
{
    private $charges = 0;

    public function charge($amount, $token)
    {
        $this->charges++;
        return ['token' => $token, 'amount' => round($amount, 2), 'charge' => $this->charges];
    }
}
)php"},
    SampleFile{"src/Services/BaseService.php", R"php(<?php

namespace App\Services;

abstract class BaseService
{
    protected $log = [];

    protected function record($message)
    {
        $this->log[] = $message;
    }
}
)php"},
    SampleFile{"src/Services/Checkout.php", R"php(<?php

namespace App\Services;

use App\Models\Cart;
use App\Payments\Gateway;

/**
 * Charges the cart's total through the gateway and records the order.
 */
class Checkout extends BaseService
{
    private $payments;

    public function __construct(Gateway $payments)
    {
        $this->payments = $payments;
    }

    public function placeOrder(Cart $cart, $token)
    {
        $total = $cart->total();
        $receipt = $this->payments->charge($total, $token);
        $this->record("charged {$total}");
        return $receipt;
    }
}
)php"},
};

// The script requires just subscription.rb, which pulls in the plan and the invoice, and the
// invoice pulls in the document. Invoice calls super() with empty parentheses on purpose: a bare
// super would pass the subscription on to Document#initialize, which takes no arguments, and raise
// an error. bill! returns the invoice total, so the script's map yields 12.0 for each customer, as
// the discount is 0.0. It also moves the paid-until time to 30 plus 7 days from now, which is 37 *
// 86,400 = 3,196,800 seconds.
constexpr std::array kSubscriptionBilling{
    SampleFile{"bin/run_billing.rb", R"rb(require_relative '../lib/billing/subscription'

def run_monthly_billing(customers)
  plan = Plan.new('Standard', 12.0)
  customers.map do |customer|
    Subscription.new(customer, plan).bill!
  end
end

run_monthly_billing(%w[ada grace linus])
)rb"},
    SampleFile{"lib/billing/document.rb", R"rb(# Anything sent to a customer that carries its own number.
class Document
  def initialize
    @number = next_number
  end

  def next_number
    Time.now.strftime('%Y%m%d%H%M%S')
  end
end
)rb"},
    SampleFile{"lib/billing/invoice.rb", R"rb(require_relative 'document'

# A bill for one month of a subscription, line by line.
class Invoice < Document
  def initialize(subscription)
    super()
    @subscription = subscription
    @lines = []
  end

  def add_line(description, amount)
    @lines << [description, amount]
  end

  def total
    @lines.sum { |_, amount| amount }
  end
end
)rb"},
    SampleFile{"lib/billing/plan.rb", R"rb(# A price list entry: what a customer pays each month.
class Plan
  MONTHLY_DISCOUNT = 0.0

  attr_reader :name, :price

  def initialize(name, price)
    @name = name
    @price = price
  end

  def monthly_price
    (@price * (1 - MONTHLY_DISCOUNT)).round(2)
  end
end
)rb"},
    SampleFile{"lib/billing/subscription.rb", R"rb(require_relative 'plan'
require_relative 'invoice'

GRACE_DAYS = 7

# One customer's plan, billed on the same day every month.
class Subscription
  def initialize(customer, plan)
    @customer = customer
    @plan = plan
    @paid_until = nil
  end

  def bill!
    invoice = Invoice.new(self)
    invoice.add_line(@plan.name, @plan.monthly_price)
    notify(invoice)
    @paid_until = Time.now + ((30 + GRACE_DAYS) * 86_400)
    invoice.total
  end

  def notify(invoice)
    puts "#{@customer}: invoice of #{invoice.total} for #{@plan.name}"
  end
end
)rb"},
};

// analysis.R sources the three scripts before it calls into them, and its last line starts the
// run. clean_sales tests for NA as well as for the amount, because an NA in the row filter would
// produce a row full of NAs. Months are written year first, so their text order is also their time
// order when aggregate groups them. fit_trend numbers the months from 1, and forecast_next carries
// on from there: with 12 months fitted it predicts 13, 14 and 15. The double arrow updates the
// session's counter, where a single one would set a local copy.
constexpr std::array kSalesForecast{
    SampleFile{"R/clean.R", R"r(# Sales at or below this amount are refunds or test orders.
MIN_AMOUNT <- 0

clean_sales <- function(df) {
  df <- df[!is.na(df$amount) & df$amount > MIN_AMOUNT, ]
  add_month(df)
}

add_month <- function(df) {
  df$month <- format(as.Date(df$date), "%Y-%m")
  df
}
)r"},
    SampleFile{"R/load.R", R"r(# Where the sales exports are kept, one CSV file per year.
DATA_DIR <- "data/sales"

load_sales <- function(year) {
  path <- file.path(DATA_DIR, paste0("sales_", year, ".csv"))
  read.csv(path, stringsAsFactors = FALSE)
}
)r"},
    SampleFile{"R/model.R", R"r(# How many trends this session has fitted.
model_runs <- 0

fit_trend <- function(monthly) {
  model_runs <<- model_runs + 1
  monthly$t <- seq_len(nrow(monthly))
  lm(amount ~ t, data = monthly)
}

forecast_next <- function(fit, months = 3) {
  future <- data.frame(t = nrow(fit$model) + seq_len(months))
  predict(fit, newdata = future)
}
)r"},
    SampleFile{"analysis.R", R"r(source("R/load.R")
source("R/clean.R")
source("R/model.R")

run_forecast <- function(year) {
  sales <- clean_sales(load_sales(year))
  monthly <- aggregate(amount ~ month, data = sales, FUN = sum)
  forecast_next(fit_trend(monthly))
}

run_forecast(2026)
)r"},
};

} // namespace

// Each of these functions gives a view of a table that exists for the whole run, so the caller may
// keep the span and must not free anything.
std::span<const SampleFile> notification_api() { return kNotificationApi; }
// The return type hides the array's size, which lets samples with different numbers of files share
// one type.
std::span<const SampleFile> web_shop_checkout() { return kWebShopCheckout; }
std::span<const SampleFile> subscription_billing() { return kSubscriptionBilling; }
// The order of the entries is kept, so the scripts under R/ come before analysis.R.
std::span<const SampleFile> sales_forecast() { return kSalesForecast; }

} // namespace quav::core::code::samples
