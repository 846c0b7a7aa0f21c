/* The start-up code of a packed executable: checks the processor, restores the image of the
   standard executable in memory, then starts it.

   A packed executable keeps the entry stub and the banner of the standard one, so `type`
   shows the same text and stops at the same end-of-file byte, and the stub's call lands
   where the viewer's start will be. The rest of the standard image up to the end of its text
   (viewer, title field, document block, text) is carried as one ZX0 stream
   (converter/zx0.h); the line table, which the text determines, is rebuilt behind it, and
   the zero padding the standard file may carry behind the table is left out, for nothing
   reads it. The file holds, behind the banner:

       unpackEntry: the processor check and the move below, run where the viewer's start
                    will be
       the stream
       unpackBody:  the decoder, carried along by the move

   The converter fills in the entry's words. The viewer needs a 386, and an older processor
   is told so before anything is unpacked: the entry begins with the very check the
   standard executable's start begins with (processor_check.inc), byte for byte, which a
   packed executable of a standard one keeps where it stands, restoring the image only from
   behind it; this code runs on an 8086, what follows it on a 386 only, whose move of four
   bytes a step the entry uses. The entry moves the stream and the decoder with one
   backward copy to the top of the restored image: the stream ends far enough
   behind the image's end that decoding into the same memory never overwrites a stream byte
   before it is read, and the decoder follows it, clear of everything it writes (the line
   table included) and below the stack. The decoder then writes the image, rebuilds the
   line table, and returns into the restored part with the stack as the stub's call left
   it, so the viewer goes on as in a standard executable behind its check.

   Everything above the restored image that the unpacker touched lies below the decoder's
   end, at the bottom of the stack's reserve; the viewer's stack never reaches that far. */

#include "platform/bios/processor_check.inc"
        .code16
        .section .text, "ax"

        .globl  unpackEntry, unpackFrom, unpackTo, unpackCount, unpackStart, unpackJump
        .globl  unpackText, unpackMessage, unpackMessageLength, unpackKept, unpackBody, unpackEnd
unpackEntry:
        processorCheck 0, 0
unpackKept:                             /* the end of what the standard executable shares */
        .set    unpackMessageLength, processorCheckLength
        .set    unpackMessage, processorCheckMessage
        .byte   0xBE                    /* mov $unpackFrom, %si: the decoder's last doubleword */
unpackFrom:
        .word   0
        .byte   0xBF                    /* mov $unpackTo, %di: where it goes */
unpackTo:
        .word   0
        .byte   0xB9                    /* mov $unpackCount, %cx: their doublewords */
unpackCount:
        .word   0
        std                             /* four bytes a step: the check found a 386 */
        rep movsl
        cld
        lea     4(%di), %si             /* the stream's first byte, in its new place */
        .byte   0xBF                    /* mov $unpackStart, %di: where restoring begins */
unpackStart:
        .word   0
        push    %di                     /* the decoder's last return goes on there */
        .byte   0xBA                    /* mov $unpackText, %dx: the text's start */
unpackText:
        .word   0
        .byte   0xE9                    /* jmp to the decoder in its new place */
unpackJump:
        .word   0

/* The stream's bits come in pairs (ZX0's paired coding): every block has an even number of
   them (its type bit and its codes' last bits pair up, and each code's data bit goes with
   the flag behind it), the first block's type bit included, which the first byte of bits
   holds as read already, so every other byte of bits holds four pairs whole. Only a pair's
   first bit may need a new byte; it goes into the carry flag, and a byte of bits is read when
   the last one is used. */
        .macro  firstBit
        add     %al, %al
        jnz     0f
        lodsb
        adc     %al, %al
0:
        .endm

/* A pair's second bit, into the carry flag: the byte that held the first still holds it. */
        .macro  secondBit
        add     %al, %al
        .endm

/* The decoder: position-independent, it runs wherever the move put it. SI reads the
   stream, DI writes the image, AL holds the bits not yet used above a 1 that marks their
   end, BX is the last offset as a negative number, and CX is 0 whenever a block begins (the
   move and every copy leave it so). DX holds the text's start for the line table. */
unpackBody:
        lodsb                           /* the first byte of bits, as it stands once the */
literals:                               /* first block's type bit is read */
        inc     %cx
        call    eliasFlag               /* the run's length */
        rep movsb
        firstBit
        jc      newOffset
        inc     %cx
        call    eliasFlag               /* a copy from the last offset: its length */
copy:
        push    %si
        lea     (%bx,%di), %si
        rep movsb
        pop     %si
        firstBit
        jnc     literals
/* The offset's MSB, whose data bits are most of the stream's, is read in line. */
newOffset:
        dec     %cx
        dec     %cx                     /* CL = 0xFE: the MSB's data bits go in inverted */
        secondBit
        jc      2f
1:      firstBit
        adc     %cx, %cx
        secondBit
        jnc     1b
2:      inc     %cl                     /* CL = -MSB; 0 is the end marker */
        jz      lineTable
        mov     %cl, %bh
        mov     (%si), %bl
        inc     %si
        rcr     $1, %bx                 /* BX = -offset; carry: the length's first bit */
        mov     $1, %cx
        jc      3f
        call    eliasData
3:      inc     %cx                     /* the length is the value + 1 */
        jmp     copy

/* Interlaced Elias gamma: CX = CX * 2 + the data bit, for each 0 bit, up to a 1 bit. A data
   bit begins a pair; its flag ends it. */
eliasData:
        firstBit
        adc     %cx, %cx
eliasFlag:
        secondBit
        jnc     eliasData
        ret

/* The stream ends with the text; its line table is written behind it, as the converter
   lays it out: where each line starts (the text's start, then behind each LF), the last
   entry the end sentinel just behind the text, as every line ends with CR LF. Then into
   the viewer. */
lineTable:
        mov     %di, %bx
        mov     %di, %cx
        sub     %dx, %cx                /* the text's length */
        mov     %dx, %di
        mov     $0x0A, %al
2:      mov     %di, (%bx)
        inc     %bx
        inc     %bx
        jcxz    3f
        repne scasb
        jmp     2b
3:      ret
unpackEnd:

        .section .note.GNU-stack, "", @progbits
