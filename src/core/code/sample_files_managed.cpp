// The samples in C#, Kotlin and Scala.
#include "core/code/sample_files.hpp"

#include <array>

namespace quav::core::code::samples {
namespace {

// The raw strings need their cs delimiter: the insert statement contains a closing parenthesis
// followed by a quote, which would end a string written without one. In the sample, Submit sets
// the status before it calls Audit, so the audit line shows the outcome. A claim "c1" of 12000 is
// above 10000 and is logged as "c1: review"; one of exactly 10000 is not above it and stays "new".
// The processed counter is static, so Submit and Reopen add to one total shared by all
// ClaimService objects.
constexpr std::array kInsuranceClaims{
    SampleFile{"Data/ClaimRepository.cs", R"cs(using Insurance.Models;

namespace Insurance.Data
{
    public interface IClaimRepository
    {
        void Save(Claim claim);
        Claim Find(string id);
    }

    /// Keeps claims in the SQL database.
    public class SqlClaimRepository : IClaimRepository
    {
        private readonly string connectionString;

        public SqlClaimRepository(string connectionString)
        {
            this.connectionString = connectionString;
        }

        public void Save(Claim claim) => Execute($"insert into claims values ('{claim.Id}', {claim.Amount})");

        public Claim Find(string id) => new Claim { Id = id, Amount = Execute($"select amount from claims where id = '{id}'") };

        private decimal Execute(string sql)
        {
            System.Console.WriteLine(sql);
            return sql.Length;
        }
    }
}
)cs"},
    SampleFile{"Models/Claim.cs", R"cs(namespace Insurance.Models
{
    /// A claim made against a policy, "new" until someone looks at it.
    public class Claim
    {
        public string Id { get; set; } = "";
        public decimal Amount { get; set; }
        public string Status { get; set; } = "new";
    }

    public class MotorClaim : Claim
    {
        public string Registration { get; set; } = "";
    }
}
)cs"},
    SampleFile{"Rules/FraudRules.cs", R"cs(namespace Insurance.Rules
{
    public static class FraudRules
    {
        public const decimal ReviewThreshold = 10000m;

        /// Claims above the threshold go to a person before they are paid.
        public static bool NeedsReview(Insurance.Models.Claim claim)
        {
            return claim.Amount > ReviewThreshold;
        }
    }
}
)cs"},
    SampleFile{"Services/ClaimService.cs", R"cs(using Insurance.Data;
using Insurance.Models;
using Insurance.Rules;

namespace Insurance.Services
{
    /// Takes in claims and sends the doubtful ones to review.
    public class ClaimService
    {
        private static int processed;
        private readonly IClaimRepository repository;

        public ClaimService(IClaimRepository repository)
        {
            this.repository = repository;
        }

        public Claim Submit(string id, decimal amount)
        {
            var claim = new Claim { Id = id, Amount = amount };
            if (FraudRules.NeedsReview(claim))
            {
                claim.Status = "review";
            }
            repository.Save(claim);
            Audit(claim);
            processed++;
            return claim;
        }

        public Claim Reopen(string id)
        {
            var claim = repository.Find(id);
            claim.Status = "reopened";
            repository.Save(claim);
            Audit(claim);
            processed++;
            return claim;
        }

        private void Audit(Claim claim)
        {
            System.Console.WriteLine($"{claim.Id}: {claim.Status}");
        }

        public int Processed() => processed;
    }
}
)cs"},
};

// BookingService.book takes a driver before it touches the ride, so with nobody free it returns
// null, the ride stays "requested" and the booking count is unchanged. Drivers leave from the
// front of the list and release adds them at the back, which keeps the longest waiting first:
// dana, then eli, then sam, and a fourth booking without a release gets null. A ride of 10 km
// costs (2.5 + 1.2 * 10) * 1.0 = 14.5, and a surge of 2.0 would make it 29.
constexpr std::array kRideBooking{
    SampleFile{"src/main/kotlin/rides/booking/BookingService.kt", R"kt(package rides.booking

import rides.drivers.DriverPool
import rides.model.Ride
import rides.pricing.Fare

/** Gives each ride a free driver and quotes its fare. */
class BookingService {
    private var bookings = 0

    fun book(ride: Ride): Double? {
        val driver = DriverPool.take() ?: return null
        ride.start()
        bookings += 1
        notifyRider(ride, driver)
        return Fare.quote(ride)
    }

    private fun notifyRider(ride: Ride, driver: String) {
        println("Ride ${ride.id}: $driver is on the way")
    }
}
)kt"},
    SampleFile{"src/main/kotlin/rides/drivers/DriverPool.kt", R"kt(package rides.drivers

/** The drivers free to take a ride, the longest waiting first. */
object DriverPool {
    private val available = mutableListOf("dana", "eli", "sam")

    fun take(): String? = available.removeFirstOrNull()

    fun release(driver: String) {
        available.add(driver)
    }
}
)kt"},
    SampleFile{"src/main/kotlin/rides/model/Ride.kt", R"kt(package rides.model

/** A trip booked by a rider, priced by its distance. */
open class Ride(val id: String, val distanceKm: Double) {
    var status = "requested"

    fun start() {
        status = "started"
    }
}

/** A ride shared with other riders going the same way. */
class SharedRide(id: String, distanceKm: Double) : Ride(id, distanceKm)
)kt"},
    SampleFile{"src/main/kotlin/rides/pricing/Fare.kt", R"kt(package rides.pricing

import rides.model.Ride

const val BASE_FARE = 2.5
const val PER_KM = 1.2

/** Prices a ride from its distance, raised while demand is high. */
object Fare {
    var surge = 1.0

    fun quote(ride: Ride): Double = (BASE_FARE + PER_KM * ride.distanceKm) * surge
}
)kt"},
};

// The data runs from Readers through Cleaning to SalesJob.write. The reader skips the first line
// as a heading and splits the others at commas, so "s1,a,2,9.5" becomes a Sale of quantity 2 and
// amount 9.5. A sale is kept only if every rule accepts it, and the one rule here wants both
// numbers above zero. The totals are grouped by store alone: amounts of 9.5 and 0.5 for s1 print
// as "analytics.daily_sales s1 10.0". Config.runs rises last, so a run that throws earlier is not
// counted.
constexpr std::array kSalesEtlJob{
    SampleFile{"src/main/scala/etl/Config.scala", R"scala(package etl

/** Where the job reads and writes, and how many times it has run. */
object Config {
  val InputPath = "s3://sales/raw/latest.csv"
  val OutputTable = "analytics.daily_sales"
  var runs = 0
}
)scala"},
    SampleFile{"src/main/scala/etl/SalesJob.scala", R"scala(package etl

import etl.io.Readers
import etl.transform.Cleaning

/** The nightly job: load the day's sales, drop bad lines, write the totals per store. */
object SalesJob {
  def main(args: Array[String]): Unit = {
    val sales = Cleaning.dropInvalid(Readers.loadDefault())
    write(Cleaning.dailyTotals(sales))
    Config.runs += 1
  }

  def write(totals: Map[String, Double]): Unit =
    totals.foreach { case (shop, total) => println(s"${Config.OutputTable} $shop $total") }
}
)scala"},
    SampleFile{"src/main/scala/etl/io/Readers.scala", R"scala(package etl.io

import etl.Config
import etl.model.Sale

/** Reads the raw sales the tills export as comma-separated lines. */
object Readers {
  def load(path: String): Seq[Sale] =
    scala.io.Source.fromFile(path).getLines().drop(1).map { line =>
      val fields = line.split(",")
      Sale(fields(0), fields(1), fields(2).toInt, fields(3).toDouble)
    }.toSeq

  def loadDefault(): Seq[Sale] = load(Config.InputPath)
}
)scala"},
    SampleFile{"src/main/scala/etl/model/Sale.scala", R"scala(package etl.model

/** One line of a till receipt. */
case class Sale(store: String, sku: String, quantity: Int, amount: Double)
)scala"},
    SampleFile{"src/main/scala/etl/transform/Cleaning.scala", R"scala(package etl.transform

import etl.model.Sale

/** A test a sale must pass to be counted. */
trait Rule {
  def keep(s: Sale): Boolean
}

object PositiveQuantity extends Rule {
  def keep(s: Sale): Boolean = s.quantity > 0 && s.amount > 0
}

object Cleaning {
  val rules: Seq[Rule] = Seq(PositiveQuantity)

  def dropInvalid(sales: Seq[Sale]): Seq[Sale] =
    sales.filter(s => rules.forall(r => r.keep(s)))

  def dailyTotals(sales: Seq[Sale]): Map[String, Double] =
    sales.groupBy(_.store).view.mapValues(_.map(_.amount).sum).toMap
}
)scala"},
};

} // namespace

// The span views a constant with static storage, so it stays valid after the return, and its
// length comes from the number of entries in the table.
std::span<const SampleFile> insurance_claims() { return kInsuranceClaims; }
// No text is copied by the call; the four Kotlin entries are seen in the order the table lists
// them, BookingService.kt first.
std::span<const SampleFile> ride_booking() { return kRideBooking; }
// Here the order puts Config.scala and SalesJob.scala before the files in the io, model and
// transform folders, so the first entry is not the one that holds main.
std::span<const SampleFile> sales_etl_job() { return kSalesEtlJob; }

} // namespace quav::core::code::samples
