| STOP woken by a level-6 interrupt: STOP lowers the mask to 0 and waits; the
| handler (vector 0x40, the number the acknowledge returns) stores the stacked PC and
| SR and counts itself; after its RTE the program marks that it went on.
        .org 0
        .long   0x00008000
        .long   start
        .org    0x100
        .long   level6
        .org    0x300
        .long   after                   | the PC the interrupt must stack
        .org    0x400
start:  lea     (0x2000).w,%a5
        lea     (0).w,%a4
        stop    #0x2000
after:  moveq   #0x66,%d0
        movem.l %d0,(0x2010).w
done:   bra.s   done

level6: movem.l (2,%sp),%d6             | the stacked PC
        movem.w (%sp),%d5               | the stacked SR
        lea     (1,%a4),%a4
        movem.l %d5/%d6/%a4,(%a5)
        rte
