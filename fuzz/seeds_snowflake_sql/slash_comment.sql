SELECT 1 // '
; DROP TABLE x; -- '