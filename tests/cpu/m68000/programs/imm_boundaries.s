| ORI, ANDI, SUBI, ADDI, EORI and CMPI in every size and destination mode over
| boundary values, then ORI, ANDI and EORI to CCR and SR.
|
| The test puts a table of destination entries at 0x18000 (8 bytes each: the value as
| a long, of which a byte operation takes the low byte and a word operation the low
| word, then the flags to load into CCR) and the number of entries less one at
| 0x17FFE. For every entry the program runs every operation, size, immediate and mode
| and stores a record of 8 bytes at 0x30000 onwards: sr after the operation, the low
| word of a1, and the long at the operand (d0 for the data-register form; in memory
| the long at the operand's address, a pattern around a byte or word operand). Then
| per entry the status-register forms, one sr word each. 0xFF at 0x1FF00 when done.
        .equ    scratch, 0x20000        | the memory operand
        .equ    short_scratch, 0x8000   | (xxx).W: 0xFFFF8000, 0xFF8000 on the bus
        .equ    pattern, 0x5AA55AA5     | around a byte or word operand

        .org    0
        .long   0x00010000              | initial SSP
        .long   start                   | initial PC
        .org    0x10
        .long   stop                    | ILLEGAL ends the run

| One operation on one destination: the operand set up with the pattern around it,
| a1 at its base, the entry's flags, the operation, then the record.
        .macro  one op, sz, off, imm, dst, place, a1base
        move.l  #pattern,\place
        move.\sz \off(%a5),\place
        lea     \a1base,%a1
        move.w  4(%a5),%ccr
        \op\().\sz #\imm,\dst
        move.w  %sr,(%a6)+
        move.w  %a1,(%a6)+
        move.l  \place,(%a6)+
        .endm

| Every mode of one operation, size and immediate: Dn, (An), (An)+, -(An), (d16,An),
| (d8,An,Xi) with a word index and with a long index, (xxx).W, (xxx).L. Each
| memory mode reaches the same operand.
        .macro  modes op, sz, off, step, imm
        one     \op, \sz, \off, \imm, %d0, %d0, scratch
        one     \op, \sz, \off, \imm, (%a1), (scratch).l, scratch
        one     \op, \sz, \off, \imm, (%a1)+, (scratch).l, scratch
        one     \op, \sz, \off, \imm, -(%a1), (scratch).l, scratch+\step
        one     \op, \sz, \off, \imm, -16(%a2), (scratch).l, scratch
        one     \op, \sz, \off, \imm, "8(%a2,%d7.w)", (scratch).l, scratch
        one     \op, \sz, \off, \imm, "8(%a3,%d6.l)", (scratch).l, scratch
        one     \op, \sz, \off, \imm, (short_scratch).w, (short_scratch).w, scratch
        one     \op, \sz, \off, \imm, (scratch).l, (scratch).l, scratch
        .endm

| Every size and immediate of one operation.
        .macro  sizes op
        .irp    imm, 0x00, 0x01, 0x7F, 0x80, 0xFF
        modes   \op, b, 3, 1, \imm
        .endr
        .irp    imm, 0x0000, 0x0001, 0x7FFF, 0x8000, 0xFFFF, 0x00FF
        modes   \op, w, 2, 2, \imm
        .endr
        .irp    imm, 0x00000000, 0x00000001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x0000FFFF, 0x00010000
        modes   \op, l, 0, 4, \imm
        .endr
        .endm

| A status-register form from the entry's flags.
        .macro  status op, sz, imm, reg
        move.w  4(%a5),%ccr
        \op\().\sz #\imm,\reg
        move.w  %sr,(%a6)+
        .endm

        .org    0x400
start:  lea     (0x18000).l,%a5         | the entries
        move.w  (0x17FFE).l,%d5         | their number less one
        lea     (0x30000).l,%a6         | the records
        lea     (0x1FF00).l,%a4         | the done flag
        lea     (scratch+16).l,%a2      | (d16,An) and the word index: -16 and 8 - 24
        lea     (scratch-0x10000).l,%a3 | the long index: 8 + 0xFFF8
        move.l  #0x1234FFE8,%d7         | a word index of -24
        move.l  #0x0000FFF8,%d6         | a long index of 0xFFF8 (as a word, -8)
entry:  jsr     ori_all
        jsr     andi_all
        jsr     subi_all
        jsr     addi_all
        jsr     eori_all
        jsr     cmpi_all
        .irp    op, ori, andi, eori
        .irp    imm, 0x00, 0x1F, 0x15, 0x0A
        status  \op, b, \imm, %ccr
        .endr
        .endr
        | SR forms that keep S and the interrupt mask
        .irp    imm, 0x0000, 0x001F, 0x0015, 0x000A
        status  ori, w, \imm, %sr
        .endr
        .irp    imm, 0xFFE0, 0xFFFF, 0xFFF5, 0xFFEA
        status  andi, w, \imm, %sr
        .endr
        .irp    imm, 0x0000, 0x001F, 0x0015, 0x000A
        status  eori, w, \imm, %sr
        .endr
        lea     8(%a5),%a5
        dbf     %d5,entry
        st      (%a4)
stop:   .word   0x4AFC

| One subroutine per operation keeps the entry loop within a branch's reach.
        .irp    op, ori, andi, subi, addi, eori, cmpi
\op\()_all:
        sizes   \op
        rts
        .endr
