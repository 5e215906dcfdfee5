| Every condition of Scc and DBcc against every combination of the five flags.
| The test sets d0 = 31 (the combinations, counted down by the outer DBF), d2 = d7 =
| 0x7FFF (counters that never run out), a0 = the Scc results, a1 = the DBcc results,
| a2 = the done flag. For each combination the low five bits of d0 go to CCR; then
| each condition stores 0xFF or 0x00 through Scc (a0)+, and through DBcc 0xFF when it
| fell through (the condition held) and 0x00 when it branched. DBF d7 serves as the
| jump over the branch target.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400
start:
combo:  move.w %d0,%ccr
        .irp c,t,f,hi,ls,cc,cs,ne,eq,vc,vs,pl,mi,ge,lt,gt,le
        s\c (%a0)+
        .endr
        .irp c,t,f,hi,ls,cc,cs,ne,eq,vc,vs,pl,mi,ge,lt,gt,le
        db\c %d2,1f
        st (%a1)+
        dbf %d7,2f
1:      sf (%a1)+
2:
        .endr
        dbf %d0,combo
        st (%a2)
stop:   .word 0x4AFC
