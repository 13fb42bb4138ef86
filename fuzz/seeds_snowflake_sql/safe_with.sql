WITH a AS (SELECT 1), b (n) AS (SELECT n FROM a) SELECT "Name", 'it''s' FROM b /* c */ -- x
;