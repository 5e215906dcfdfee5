| Draws the scene of the video's board test, then idles with interrupts on:
| palette entries, playfield 1 (a checkerboard tile in tile columns 2-17 and one
| solid tile), a band of playfield 2 blended over it, a row of text characters,
| line RAM (priorities, y zoom, one row-scroll change, blend levels) and four
| sprites behind a control word. Everything is driven by tables walked with
| moves, branches and DBRA only.
        .text
        .org    0
        .long   0x0041fff0              | supervisor stack at the top of work RAM
        .long   start
        .org    0x68
        .long   irq                     | level 2: vblank
        .long   irq                     | level 3
        .org    0x400
start:
        move.w  #0x2700, %sr

| Fill blocks: address, count - 1 (word), value (long); a zero address ends.
        movea.l #fill_table, %a0
1:      move.l  (%a0)+, %d0
        beq.s   3f
        movea.l %d0, %a1
        move.w  (%a0)+, %d1
        move.l  (%a0)+, %d2
2:      move.l  %d2, (%a1)+
        dbra    %d1, 2b
        bra.s   1b
3:
| Copy blocks: address, count - 1 (word), that many words; a zero address ends.
        movea.l #copy_table, %a0
4:      move.l  (%a0)+, %d0
        beq.s   6f
        movea.l %d0, %a1
        move.w  (%a0)+, %d1
5:      move.w  (%a0)+, (%a1)+
        dbra    %d1, 5b
        bra.s   4b
6:
        move.w  #0x2000, %sr
idle:
        stop    #0x2000
        bra.s   idle
irq:
        rte

        .macro  fill address, count, value
        .long   \address
        .word   \count - 1
        .long   \value
        .endm
        .macro  words address, count
        .long   \address
        .word   \count - 1
        .endm

        .align  4
fill_table:
| Playfield 1, RAM slot 0: attributes (colour 1) and code 1 in tile columns 2-17.
        .set    row, 0
        .rept   32
        fill    0x610000 + row * 128 + 2 * 4, 16, 0x00010001
        .set    row, row + 1
        .endr
        fill    0x610000 + 4 * (3 * 32 + 5), 1, 0x00010002   | column 5, row 3: tile 2
| Playfield 2, RAM slot 1: tile rows 8 and 9 of tile 3 in colour 3.
        fill    0x611000 + 4 * 8 * 32, 64, 0x00030003
| Palette entries (0x00RRGGBB).
        fill    0x440000 + 4 * 0, 1, 0x000040              | background
        fill    0x440000 + 4 * 17, 1, 0xc86400             | playfield colour 1: pens 1, 2, 3
        fill    0x440000 + 4 * 18, 1, 0x0064ff
        fill    0x440000 + 4 * 19, 1, 0xffff00
        fill    0x440000 + 4 * 33, 1, 0xffffff             | text colour 2, pen 1
        fill    0x440000 + 4 * 49, 1, 0xff0000             | playfield colour 3, pen 1
        fill    0x440000 + 4 * (4096 + 3 * 16 + 1), 1, 0x00ff00  | sprite colour 3: pens 1, 2
        fill    0x440000 + 4 * (4096 + 3 * 16 + 2), 1, 0xff00ff
| Character 1: a diagonal of pen 1 (row y has pen 1 at pixel y, nibble y of the long).
        .set    row, 0
        .rept   8
        fill    0x61e020 + 4 * row, 1, 1 << (4 * row)
        .set    row, row + 1
        .endr
        .long   0

copy_table:
| Text row 5, columns 10-20: character 1 in colour 2.
        words   0x61c000 + 2 * (5 * 64 + 10), 11
        .rept   11
        .word   0x0401
        .endr
| Line RAM, line 0 unless said otherwise.
        words   0x620000 + 0x0e00, 1
        .word   0x0003                  | priorities of playfields 1 and 2
        words   0x620000 + 0xb000, 1
        .word   0x2001                  | playfield 1 shown, priority 1
        words   0x620000 + 0xb200, 1
        .word   0x6002                  | playfield 2 blend mode A, priority 2
        words   0x620000 + 0x0800, 1
        .word   0x000b                  | zoom words of playfields 1, 2 and 4
        words   0x620000 + 0x8000, 1
        .word   0x0080                  | playfield 1: x zoom 0, y zoom 0x80
        words   0x620000 + 0x8600, 1
        .word   0x0080                  | playfield 2 y zoom 0x80 (the high byte is playfield 4's x zoom)
        words   0x620000 + 0x0600, 1
        .word   0x000a                  | text and sprite priorities
        words   0x620000 + 0x7200, 1
        .word   0x2003                  | text shown, priority 3
        words   0x620000 + 0x7600, 1
        .word   0x0002                  | sprite group 0 priority 2
        words   0x620000 + 0x0400, 1
        .word   0x0002                  | blend levels
        words   0x620000 + 0x6200, 1
        .word   0x8888
        words   0x620000 + 0x0c00 + 2 * 100, 1
        .word   0x0001                  | line 100: playfield 1 row scroll
        words   0x620000 + 0xa000 + 2 * 100, 1
        .word   8 << 6                  | 8 pixels
| Sprite RAM.
        words   0x600000, 40
        .word   0, 0, 0, 0x8000, 0, 0, 0, 0             | control word: no flip, no extra planes
        .word   1, 0x0000, 150, 60, 0x0003, 0, 0, 0     | 16 x 16, colour 3
        .word   1, 0x8080, 200, 140, 0x0003, 0, 0, 0    | 8 x 8 inside the blended band
        .word   1, 0x0000, 250, 200, 0x0103, 0, 0, 0    | flipped in x
        .word   0, 0, 0, 0, 0, 0, 0x8004, 0             | jumps to itself: the end
        .long   0
