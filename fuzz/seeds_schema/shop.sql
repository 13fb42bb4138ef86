-- shop
CREATE TABLE customers (id INT PRIMARY KEY, email VARCHAR(200) NOT NULL COMMENT 'login');
CREATE TABLE "Order Lines" (order_id INT, line_no INT, m MAP<STRING, INT>, key VARCHAR(10),
  CONSTRAINT pk PRIMARY KEY (order_id DESC, line_no), FOREIGN KEY (order_id) REFERENCES orders (id));
CREATE FUNCTION f() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql;
ALTER TABLE [dbo].[Orders] WITH CHECK ADD CONSTRAINT [FK] FOREIGN KEY([CustomerID]) REFERENCES [dbo].[Customers] ([CustomerID]), ADD PRIMARY KEY (id)
GO
