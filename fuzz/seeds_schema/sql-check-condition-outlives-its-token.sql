-- shup
CREATE TABLE customers (id INT PRIMARY KEY, email VARCHAR(200) NOT NULL COMMENT 'login');
CREATE TABLE "Order Lines" (order_WITH CHECK ADD CONSTRAINT [FK] FOREIGN KEY([CustomerID]) REFERENCES [il VARCHAR(200) NOT NULL COMMENT 'login');
CREATE TABLE "Order Lines" (order_id INT, lail VARCHAR(200) NOT NULL COMMENT 'login');
CREAT  CONSTRAINT pk PRIMARY KEY (order_id DESC, l, emaidbo].[Customers] ([CustomerID]), ADD PRIMARY KEY (id)
GO
