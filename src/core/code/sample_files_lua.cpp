// The samples in Lua and Luau.
#include "core/code/sample_files.hpp"

#include <array>

namespace quav::core::code::samples {
namespace {

// A small program whose files depend on load order. main.lua requires config first because
// MAX_STACK and STARTING_SLOTS are globals, read later when a bag is made or an item stacked.
// Looting "short sword" builds a Weapon of weight 3 and count 1; the bag is empty, so it takes a
// slot and the weight printed is 3 * 1 = 3. Looting the same name again would raise the count to 2
// and the weight to 6. Weapon has no stack of its own: the call reaches Item's through the __index
// of Weapon's metatable.
constexpr std::array kGameInventory{
    SampleFile{"config.lua",
               R"lua(-- Limits every bag shares: how many of one item a slot holds, and how many slots a new bag has.
MAX_STACK = 20
STARTING_SLOTS = 12
)lua"},
    SampleFile{"inventory.lua", R"lua(require("item")

local Inventory = {}
Inventory.__index = Inventory

function Inventory.new()
  local self = setmetatable({}, Inventory)
  self.slots = {}
  self.capacity = STARTING_SLOTS
  return self
end

function Inventory:add(item)
  for _, slot in ipairs(self.slots) do
    if slot.name == item.name then
      return slot:stack(1)
    end
  end
  if #self.slots < self.capacity then
    table.insert(self.slots, item)
  end
  return 1
end

function Inventory:weight()
  local total = 0
  for _, slot in ipairs(self.slots) do
    total = total + slot.weight * slot.count
  end
  return total
end

return Inventory
)lua"},
    SampleFile{"item.lua", R"lua(local Item = {}
Item.__index = Item

function Item.new(name, weight)
  local self = setmetatable({}, Item)
  self.name = name
  self.weight = weight
  self.count = 1
  return self
end

function Item:stack(n)
  self.count = math.min(self.count + n, MAX_STACK)
  return self.count
end

local Weapon = setmetatable({}, { __index = Item })
Weapon.__index = Weapon

function Weapon.new(name, damage)
  local self = Item.new(name, 3)
  self.damage = damage
  return setmetatable(self, Weapon)
end

function Weapon:attack(target)
  target.health = target.health - self.damage
  return target.health
end

return { Item = Item, Weapon = Weapon }
)lua"},
    SampleFile{"main.lua", R"lua(require("config")
local Inventory = require("inventory")
local items = require("item")

local bag = Inventory.new()

local function loot(name)
  local weapon = items.Weapon.new(name, 7)
  bag:add(weapon)
  print(name .. " looted, the bag weighs " .. bag:weight())
end

loot("short sword")
)lua"},
};

// A purchase crosses the files in this order: ShopUI.buy invokes the server, Main hands the call
// to ShopService.buy, and that asks Catalog for the item and PlayerData for the profile. The coins
// are checked before the purchase is counted, so a refusal for lack of money does not use up the
// limit. A new profile has 100 coins: two swords at 50 leave 0, and a third is refused. Ten
// potions at 10 also spend everything and just reach the limit of 10, since only a count above it
// is refused. Main clears the counts after each wait of 60 seconds.
constexpr std::array kRobloxShop{
    SampleFile{"src/client/ShopUI.client.luau", R"luau(local Players = game:GetService("Players")
local ReplicatedStorage = game:GetService("ReplicatedStorage")

local Catalog = require(ReplicatedStorage:WaitForChild("Shared"):WaitForChild("Catalog"))
local purchase = ReplicatedStorage:WaitForChild("Purchase") :: RemoteFunction

local ShopUI = {}

function ShopUI.render(list: Frame)
	for _, item in Catalog.list() do
		if item.price <= 0 then
			continue
		end
		local button = Instance.new("TextButton")
		button.Text = `{item.name} ({item.price} coins)`
		button.Activated:Connect(function()
			ShopUI.buy(item.id)
		end)
		button.Parent = list
	end
end

function ShopUI.buy(itemId: string)
	local bought = purchase:InvokeServer(itemId)
	print(if bought then `Bought {itemId}` else `Could not buy {itemId}`)
end

ShopUI.render(Players.LocalPlayer.PlayerGui:WaitForChild("Shop"):WaitForChild("List"))

return ShopUI
)luau"},
    SampleFile{"src/server/Main.server.luau", R"luau(local Players = game:GetService("Players")
local ReplicatedStorage = game:GetService("ReplicatedStorage")

local PlayerData = require(script.Parent.PlayerData)
local ShopService = require(script.Parent.ShopService)

local purchase = ReplicatedStorage:WaitForChild("Purchase") :: RemoteFunction

Players.PlayerAdded:Connect(function(player: Player)
	PlayerData.load(player.UserId)
end)

Players.PlayerRemoving:Connect(function(player: Player)
	PlayerData.save(player.UserId)
end)

purchase.OnServerInvoke = function(player: Player, itemId: string)
	return ShopService.buy(player.UserId, itemId)
end

task.spawn(function()
	while true do
		task.wait(60)
		ShopService.resetLimits()
	end
end)
)luau"},
    SampleFile{"src/server/PlayerData.luau", R"luau(--!strict
local DataStoreService = game:GetService("DataStoreService")
local ReplicatedStorage = game:GetService("ReplicatedStorage")

local Config = require(ReplicatedStorage.Shared.Config)
local Types = require(ReplicatedStorage.Shared.Types)

local PlayerData = {}
PlayerData.__index = PlayerData

local store = DataStoreService:GetDataStore(Config.DATASTORE_NAME)
local profiles: { [number]: Types.Profile } = {}

function PlayerData.load(userId: number): Types.Profile
	local ok, saved = pcall(function()
		return store:GetAsync(tostring(userId))
	end)
	local profile = if ok and saved then saved else Types.newProfile(Config.STARTING_COINS)
	profiles[userId] = profile
	return profile
end

function PlayerData.get(userId: number): Types.Profile?
	return profiles[userId]
end

function PlayerData.save(userId: number)
	local profile = profiles[userId]
	if profile then
		store:SetAsync(tostring(userId), profile)
	end
end

return PlayerData
)luau"},
    SampleFile{"src/server/ShopService.luau", R"luau(--!strict
local ReplicatedStorage = game:GetService("ReplicatedStorage")

local Catalog = require(ReplicatedStorage.Shared.Catalog)
local Config = require(ReplicatedStorage.Shared.Config)
local PlayerData = require(script.Parent.PlayerData)

local ShopService = {}

local recent: { [number]: number } = {}

function ShopService.canAfford(userId: number, price: number): boolean
	local profile = PlayerData.get(userId)
	return profile ~= nil and profile.coins >= price
end

function ShopService.buy(userId: number, itemId: string): boolean
	local item = Catalog.find(itemId)
	if not item or not ShopService.canAfford(userId, item.price) then
		return false
	end
	local count = (recent[userId] or 0) + 1
	if count > Config.MAX_PURCHASES_PER_MINUTE then
		return false
	end
	recent[userId] = count
	local profile = PlayerData.get(userId)
	if profile then
		profile.coins -= item.price
		table.insert(profile.items, itemId)
		PlayerData.save(userId)
	end
	return true
end

function ShopService.resetLimits()
	table.clear(recent)
end

return ShopService
)luau"},
    SampleFile{"src/shared/Catalog.luau", R"luau(--!strict
local Types = require(script.Parent.Types)

local Catalog = {}

local items: { Types.Item } = {
	{ id = "sword", name = "Sword", price = 50 },
	{ id = "shield", name = "Shield", price = 40 },
	{ id = "potion", name = "Potion", price = 10 },
}

function Catalog.find(id: string): Types.Item?
	for _, item in items do
		if item.id == id then
			return item
		end
	end
	return nil
end

function Catalog.list(): { Types.Item }
	return items
end

return Catalog
)luau"},
    SampleFile{"src/shared/Config.luau", R"luau(--!strict
-- Settings the server and the client both read.
local Config = {
	STARTING_COINS = 100,
	MAX_PURCHASES_PER_MINUTE = 10,
	DATASTORE_NAME = "PlayerData_v2",
}

return Config
)luau"},
    SampleFile{"src/shared/Types.luau", R"luau(--!strict
export type Item = {
	id: string,
	name: string,
	price: number,
}

export type Profile = {
	coins: number,
	items: { string },
}

local Types = {}

function Types.newProfile(coins: number): Profile
	return { coins = coins, items = {} }
end

return Types
)luau"},
};

} // namespace

// The array converts to a span, which is only a pointer and a length. That is sound because the
// array is a constant at namespace scope and lives as long as the program, so a caller has nothing
// to free and may keep the span. The length is deduced from the initializer, four entries now, and
// follows by itself when a file is added to the table.
std::span<const SampleFile> game_inventory() { return kGameInventory; }
// The array has internal linkage, so this function is the way to it from other source files, and
// its signature must stay equal to the declaration in sample_files.hpp or the callers will not
// link. The seven entries come out in table order, from the client script to
// src/shared/Types.luau. Within the Lua text paths play no part: the scripts find each other
// through script.Parent and ReplicatedStorage, so renaming an entry also means changing the
// require calls that name it.
std::span<const SampleFile> roblox_shop() { return kRobloxShop; }

} // namespace quav::core::code::samples
