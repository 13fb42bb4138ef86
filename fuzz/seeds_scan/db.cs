public DbSet<Customer> Customers { get; set; }
[Table("Orders", Schema = "sales")]
var q = "EXEC dbo.LoadOrders @d = 1";
