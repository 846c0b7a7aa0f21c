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
   behind it; this code runs on an 8086. The entry then moves the stream and the decoder
   with one backward copy to the top of the restored image: the stream ends far enough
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
        .byte   0xBE                    /* mov $unpackFrom, %si: the decoder's last word */
unpackFrom:
        .word   0
        .byte   0xBF                    /* mov $unpackTo, %di: where that word goes */
unpackTo:
        .word   0
        .byte   0xB9                    /* mov $unpackCount, %cx: the stream and decoder's words */
unpackCount:
        .word   0
        std
        rep movsw
        cld
        lea     2(%di), %si             /* the stream's first byte, in its new place */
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

/* The next bit, into the carry flag; a byte of bits is read when the last one is used.
   Every bit is read in line: a call around each would cost two instructions more. */
        .macro  nextBit
        add     %al, %al
        jnz     0f
        lodsb
        adc     %al, %al
0:
        .endm

/* The decoder: position-independent, it runs wherever the move put it. SI reads the
   stream, DI writes the image, AL holds the bits not yet used above a 1 that marks their
   end, BX is the last offset as a negative number, and CX is 0 whenever a block begins (the
   move and every copy leave it so). DX holds the text's start for the line table. */
unpackBody:
        mov     $0x80, %al              /* no bits yet */
literals:
        inc     %cx
        call    elias                   /* the run's length */
        rep movsb
        nextBit
        jc      newOffset
        inc     %cx
        call    elias                   /* a copy from the last offset: its length */
copy:
        push    %si
        lea     (%bx,%di), %si
        rep movsb
        pop     %si
        nextBit
        jnc     literals
newOffset:
        dec     %cx
        dec     %cx                     /* CL = 0xFE: the MSB's data bits go in inverted */
        call    elias
        inc     %cl                     /* CL = -MSB; 0 is the end marker */
        jz      lineTable
        mov     %cl, %bh
        mov     (%si), %bl
        inc     %si
        rcr     $1, %bx                 /* BX = -offset; carry: the length's first bit */
        mov     $1, %cx
        jc      1f
        call    eliasData
1:      inc     %cx                     /* the length is the value + 1 */
        jmp     copy

/* Interlaced Elias gamma: CX = CX * 2 + the data bit, for each 0 bit, up to a 1 bit. */
eliasData:
        nextBit
        adc     %cx, %cx
elias:
        nextBit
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
