# Databricks notebook source
spark.read.table("main.sales.orders")
# COMMAND ----------
# MAGIC %sql
# MAGIC SELECT * FROM a JOIN b ON a.x = b.y
