| DBF loops run out at 0. The test sets d1 = n for a DBF that branches to itself (it
| runs n + 1 times), d0 = m for a loop that stores 0xFF through (a0)+ on each of its
| m + 1 passes, a2 = the done flag. Both leave 0xFFFF in the low word of the counter.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400
start:
self:   dbf %d1,self
loop:   st (%a0)+
        dbf %d0,loop
        st (%a2)
stop:   .word 0x4AFC
