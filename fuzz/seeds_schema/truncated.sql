CREATE TABLE a (
  id int PRIMARY KEY
);
/* a comment
over lines */
CREATE TABLE b (
  id int,
  a_id int REFERENCES a(id),
CREATE TABLE c (
  id int,
