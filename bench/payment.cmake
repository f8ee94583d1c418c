# The payment engine against hand-written and bare references: 1,000,000 state-machine transitions through
# the statemap runtime against a switch over the same table and the same listener calls (goal: at most
# 1.5x), and reading a 500-product catalog into products against util::JSON's parse of the same text alone
# (goal: at most 1.3x), and reading a wallet state of 10,000 vouchers into vouchers against util::JSON's
# parse of the same text alone (goal: at most 1.3x).
torvo_bench(NAME payment_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/payment_bench.cpp
  DEPS nimbrel_payment nimbrel_catalog nimbrel_wallet)
