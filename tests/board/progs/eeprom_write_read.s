| Bit-bangs the serial EEPROM through control port 4 (bit 2 data in, bit 3 clock,
| bit 4 chip select): write enable, then a write of 0x1234 to word 5, then polls the
| data-out line (port 0 bit 24, read into C through CCR) until the write cycle ends,
| counting the polls down in d5, then reads word 5 back. After every write of the
| read script the data-out line is stored as one byte (0xFF or 0) from 0x400100 on.
        .include "progs/vectors.inc"

        .macro  clk v                   | one bit: clock low, then high, data in = v
        .long   0x10 + 4 * \v
        .long   0x18 + 4 * \v
        .endm

start:
        moves.l write_script_ptr, %a0
        moves.l write_script_len, %d1
1:      moves.l (%a0)+, %d0
        moves.l %d0, 0x4a0010
        dbra    %d1, 1b
poll:
        dbra    %d5, 2f
2:      move.w  0x4a0000, %ccr
        bcc.s   poll
        moves.l read_script_ptr, %a0
        moves.l read_script_len, %d1
        moves.l samples_ptr, %a1
3:      moves.l (%a0)+, %d0
        moves.l %d0, 0x4a0010
        move.w  0x4a0000, %ccr
        scs     (%a1)+
        dbra    %d1, 3b
done:
        bra.s   done
irq2:
irq3:
        rte

        .even
write_script_ptr:  .long write_script
write_script_len:  .long (write_script_end - write_script) / 4 - 1
read_script_ptr:   .long read_script
read_script_len:   .long (read_script_end - read_script) / 4 - 1
samples_ptr:       .long 0x400100

write_script:
        .long   0x10                    | chip select up
        clk 1                           | start bit
        clk 0
        clk 0                           | opcode 00
        clk 1
        clk 1                           | 11xxxx: write enable
        clk 0
        clk 0
        clk 0
        clk 0
        .long   0x00                    | chip select down
        .long   0x10                    | chip select up
        clk 1                           | start bit
        clk 0
        clk 1                           | opcode 01: write
        clk 0
        clk 0
        clk 0
        clk 1
        clk 0
        clk 1                           | address 5
        clk 0                           | data 0x1234, bit 15 first
        clk 0
        clk 0
        clk 1
        clk 0
        clk 0
        clk 1
        clk 0
        clk 0
        clk 0
        clk 1
        clk 1
        clk 0
        clk 1
        clk 0
        clk 0
        .long   0x00                    | chip select down: the write cycle starts
        .long   0x10                    | chip select up: data out shows busy
write_script_end:

read_script:
        .long   0x00
        .long   0x10
        clk 1                           | start bit
        clk 1
        clk 0                           | opcode 10: read
        clk 0
        clk 0
        clk 0
        clk 1
        clk 0
        clk 1                           | address 5
        .rept   16
        clk 0                           | sixteen clocks shift the word out
        .endr
        .long   0x00
read_script_end:
