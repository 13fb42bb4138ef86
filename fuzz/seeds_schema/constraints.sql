CREATE TABLE rk.department (
    dept_id integer NOT NULL,
    name public."Name" NOT NULL UNIQUE,
    budget numeric(10,2) DEFAULT 0 NOT NULL CHECK (budget >= 0),
    budget_k numeric GENERATED ALWAYS AS ((budget / (1000)::numeric)) STORED,
    CONSTRAINT department_pair UNIQUE (name, budget),
    CONSTRAINT department_check CHECK ((budget < 1000000))
);
CREATE TABLE [dbo].[person] ([id] [int] IDENTITY(1,1) NOT NULL, [full] AS (isnull([first], '')), [n] [nvarchar](25));
ALTER TABLE rk.department ALTER COLUMN dept_id ADD GENERATED ALWAYS AS IDENTITY (SEQUENCE NAME rk.s START WITH 1);
ALTER TABLE ONLY rk.department ALTER COLUMN name SET DEFAULT 'x'::text;
ALTER TABLE ONLY rk.department ADD CONSTRAINT fk FOREIGN KEY (dept_id) REFERENCES rk.other(id) ON UPDATE CASCADE ON DELETE SET NULL;
ALTER TABLE rk.department COMMENT 'Departments';
COMMENT ON TABLE rk.department IS 'Departments';
COMMENT ON COLUMN rk.department.name IS 'The department''s own name';
