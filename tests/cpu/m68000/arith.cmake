# Programs of the OR, SBCD, divide, ADD, SUB and extended arithmetic tests.
m68000_programs(arith programs/arith_multiprecision.s)
