# Programs of the compare, logic, multiply, decimal-add and shift tests.
m68000_programs(logic programs/logic_bcd_sum.s programs/logic_multiply_table.s programs/logic_sort_compare.s
  programs/shift_all_counts.s)
