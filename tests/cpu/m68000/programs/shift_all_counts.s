| Every shift and rotate of D6 in every size by every count from 63 down to 0 (d2),
| with the condition codes d5 loaded before each: the status word after it and the
| result (all 32 bits of the register) go to a0, 6 bytes per shift, in the order
| count, then size (.B, .W, .L), then ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR.
| a3 = the done flag.
        .org 0
        .long 0x00008000
        .long start
        .org 0x10
        .long stop
        .macro shift_case op, size
        move.l %d6,%d0
        move.w %d5,%ccr
        \op\().\size %d2,%d0
        move.w %sr,(%a0)+       | before the MOVE, which sets the flags
        move.l %d0,(%a0)+
        .endm
        .macro all_ops size
        shift_case asl, \size
        shift_case asr, \size
        shift_case lsl, \size
        shift_case lsr, \size
        shift_case rol, \size
        shift_case ror, \size
        shift_case roxl, \size
        shift_case roxr, \size
        .endm
        .org 0x400
start:  moveq #63,%d2
count:  all_ops b
        all_ops w
        all_ops l
        dbf %d2,count
        st (%a3)
stop:   .word 0x4AFC
