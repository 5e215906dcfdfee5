| The sound CPU's program of the sound board's end-to-end set (68000; runs from
| the sound ROM at 0xC00000, its reset vectors copied to sound RAM by the board).
|
| It waits for the main CPU's command in the shared RAM, loads a pass-through
| program into the ES5510 through its host interface, releases the ES5510
| through the DUART's OP6, sets the MB87078 volumes, starts ES5505 voice 0 on
| the sine of the sample ROM, and starts the DUART's timer, whose level-6
| interrupt (vector from IVR) changes the note at its first firing and swaps
| the two channels' volumes at its second. Then it keeps running: it polls the
| shared RAM and the ES5505 and counts its passes, never idle.
|
| The numbers the tests predict the sound from are in tests/board/sound_set.h;
| the two must agree.

        .equ    command, 0x140000       | shared RAM byte 0 (main CPU 0xC00000)
        .equ    command_play, 0x5a

        .equ    es_control, 0x200000    | ES5505 registers 0-15, one per word
        .equ    es_page, 0x20001e
        .equ    es_frequency, 0x200002
        .equ    es_acc_low, 0x200016
        .equ    es_bank0, 0x300000      | bank register of voice 0

        .equ    dsp_reg_latch, 0x260001 | ES5510 host registers 0-2 (then 3-8: instruction latch)
        .equ    dsp_ins_latch, 0x260007
        .equ    dsp_write_reg, 0x260141 | host register 160
        .equ    dsp_write_ins, 0x260181 | host register 192

        .equ    duart_acr, 0x280009     | DUART registers on the odd bytes
        .equ    duart_imr, 0x28000b
        .equ    duart_ctur, 0x28000d
        .equ    duart_ctlr, 0x28000f
        .equ    duart_ivr, 0x280019
        .equ    duart_set_op, 0x28001d  | write: set output bits
        .equ    duart_stop, 0x28001f    | read: stop counter (clears the counter-ready bit)

        .equ    vol_latch, 0x340000     | MB87078 index latch and data, even bytes
        .equ    vol_data, 0x340002

        .equ    irq_vector, 0x40        | given by the DUART's IVR: sound RAM 0x100
        .equ    timer_preset, 0x8000    | the square wave's half period in 4 us steps
        .equ    note1, 0x0a00           | frequency registers: 2.5 and 3.75 words a sample
        .equ    note2, 0x0f00
        .equ    att_loud, 0x3f          | attenuation data: index 63 - data (0 = 0 dB)
        .equ    att_soft, 0x33          | index 12 (-6 dB)

        .equ    irq_count, 0x1000       | sound RAM work words
        .equ    passes, 0x1004

        .text
        .org    0
        .long   0x0000fff0              | supervisor stack
        .long   0xc00000 + start
start:
        move.w  #0x2700, %sr
        lea     timer_irq(%pc), %a0
        move.l  %a0, irq_vector * 4
        clr.w   irq_count
        clr.l   passes
wait:
        cmpi.b  #command_play, command
        bne.s   wait

| ES5510: instructions through the instruction latch, then registers through
| the register latch.
        lea     dsp_program(%pc), %a0
        lea     dsp_ins_latch, %a1
        moveq   #0, %d1
        moveq   #(dsp_program_end - dsp_program) / 6 - 1, %d2
1:      move.b  (%a0)+, (%a1)
        move.b  (%a0)+, 2(%a1)
        move.b  (%a0)+, 4(%a1)
        move.b  (%a0)+, 6(%a1)
        move.b  (%a0)+, 8(%a1)
        move.b  (%a0)+, 10(%a1)
        move.b  %d1, dsp_write_ins
        addq.b  #1, %d1
        dbra    %d2, 1b
        lea     dsp_registers(%pc), %a0
        lea     dsp_reg_latch, %a1
        moveq   #(dsp_registers_end - dsp_registers) / 4 - 1, %d2
2:      move.b  (%a0)+, %d1
        move.b  (%a0)+, (%a1)
        move.b  (%a0)+, 2(%a1)
        move.b  (%a0)+, 4(%a1)
        move.b  %d1, dsp_write_reg
        dbra    %d2, 2b
        move.b  #0x40, duart_set_op     | OP6 low: the ES5510 runs

| MB87078: channel 2 (left) and 3 (right), each latched with its enable bit.
        move.b  #0x06, vol_latch
        move.b  #att_loud, vol_data
        move.b  #0x07, vol_latch
        move.b  #att_soft, vol_data

| ES5505 voice 0: its registers from the table, control last (which starts it).
        move.w  #0, es_page
        move.w  #2, es_bank0            | bank 2: sample words 0x200000 on
        lea     voice_setup(%pc), %a0
        lea     es_control, %a1
        moveq   #(voice_setup_end - voice_setup) / 4 - 1, %d2
3:      move.w  (%a0)+, %d1
        move.w  (%a0)+, 0(%a1, %d1.w)
        dbra    %d2, 3b

| DUART timer: timer mode on the 250 kHz clock; entering it starts the counter.
        move.b  #irq_vector, duart_ivr
        move.b  #timer_preset >> 8, duart_ctur
        move.b  #timer_preset & 0xff, duart_ctlr
        move.b  #0x08, duart_imr        | counter ready
        move.b  #0x70, duart_acr
        move.w  #0x2000, %sr

busy:
        move.b  command, %d0
        move.w  es_acc_low, %d1
        addq.l  #1, passes
        bra.s   busy

| Level 6: the counter-ready interrupt, once per square-wave period.
timer_irq:
        move.l  %d0, -(%sp)
        tst.b   duart_stop              | acknowledges the counter-ready bit
        addq.w  #1, irq_count
        move.w  irq_count, %d0
        cmpi.w  #1, %d0
        bne.s   1f
        move.w  #note2, es_frequency
        bra.s   9f
1:      cmpi.w  #2, %d0
        bne.s   9f
        move.b  #0x06, vol_latch
        move.b  #att_soft, vol_data
        move.b  #0x07, vol_latch
        move.b  #att_loud, vol_data
9:      move.l  (%sp)+, %d0
        rte

        .even
| Pass-through: serial input 0 (register 235) to output 6 (241), the value also
| written to the delay line at the delay base; input 1 (234) to output 7 (240).
| Bytes: D, C, B, A, ALU op and routing row, condition/accumulate/memory bits.
| Registers 192 (read as 0, writes ignored) stand in where nothing is meant.
dsp_program:
        .byte   0xc0, 0xc0, 235, 241, 0x97, 0x08   | MOV, row 7 (write and push), write delay
        .byte   0xc0, 0xc0, 234, 240, 0x90, 0x00   | MOV, row 0, read delay
        .byte   0xc0, 0xc0, 0xc0, 0xc0, 0xf0, 0x00 | END
dsp_program_end:
| Register number, then its 24-bit value high byte first.
dsp_registers:
        .byte   244, 0x00, 0x00, 0x00   | memory size: word steps
        .byte   245, 0x0f, 0xff, 0xff   | ring length: the whole delay memory
        .byte   248, 0x00, 0x00, 0x00   | delay base
dsp_registers_end:
| Register offset from es_control, value.
voice_setup:
        .word   0x04, 0x0020            | start: word 0x1000 (address bits 16-28)
        .word   0x06, 0x0000
        .word   0x08, 0x0022            | end: word 0x1100, one 256-word period on
        .word   0x0a, 0x0000
        .word   0x14, 0x0020            | accumulator: the start
        .word   0x16, 0x0000
        .word   0x02, note1
        .word   0x10, 0xf000            | left and right volume 0xF0
        .word   0x12, 0xf000
        .word   0x0c, 0xfff0            | K2 and K1 wide open
        .word   0x0e, 0xfff0
        .word   0x00, 0x0d08            | control: filter mode 3, pair 1, loop, running
voice_setup_end:
