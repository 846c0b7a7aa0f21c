/* The start of the executable's image, loaded by DOS at offset 0x100 of the program's
   segment, followed (through the linker script) by the viewer's code and data and, last,
   the title field, the view-state words and the document block. */

        .code16

/* The entry stub: 5 bytes, a near call to the viewer's start, then terminate. */
        .section .stub, "ax"
        .globl  _start
_start:
        call    viewerStart
        int     $0x20

/* What `type` shows: stray header bytes, this text, then the end-of-file byte stops it.
   Line 3 is also what the start-up prints on a processor older than a 386. */
        .section .banner, "a"
        .ascii  "MERVALO Conversion utility. Vers 2.3\r\n"
        .ascii  "A document with its viewer.\r\n"
needs386:
        .ascii  "It needs a 386 or later CPU.\r\n"
        .set    needs386Length, . - needs386
        .ascii  "Esc leaves the viewer.\r\n"
        .ascii  "Made by mervalo.\r\n"
        .ascii  "To view the contents of this file\r\n"
        .ascii  "enter the name of the file from the DOS prompt.\r\n"
        .byte   0x1A

/* The viewer's start. The compiled viewer needs a 386 (it uses 32-bit registers), so the
   processor is tested first with code that runs on an 8086: with flags bits 12-15 written as
   0111, an 8086 or 80186 reads bit 15 back as set and a 286 in real mode reads bits 12-14
   back as clear. The C++ code addresses the stack through ESP, so the high word of ESP,
   which DOS leaves undefined, is cleared before the first call into it; its calls and
   returns are 16-bit (cmake/NearCalls16.cmake), as this one is. */
        .section .text.entry, "ax"
viewerStart:
        pushf
        pop     %cx
        mov     $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %cx
        popf
        shl     $1, %ah                 /* carry: bit 15; zero: bits 12-14 all clear */
        jc      .Lneeds386
        jz      .Lneeds386
#ifdef MERVALO_BRIGHT_BACKGROUNDS
        /* Art drawn with bright backgrounds: bit 7 of an attribute is to be the background's
           intensity, not blinking (INT 10h AX=1003h, BL=0). */
        mov     $0x1003, %ax
        xor     %bx, %bx
        int     $0x10
#endif
        movzwl  %sp, %esp
        cld
        call    runViewer
        ret
.Lneeds386:                             /* banner line 3, written to standard output */
        mov     $0x40, %ah
        mov     $1, %bx
        mov     $needs386Length, %cx
        mov     $needs386, %dx
        int     $0x21
        ret

/* The title field and the block the converter fills: one screen row, then six words
   (document/document.h names them). They end the image, and the document text and line
   table are appended behind them; the build checks that the image ends exactly where the
   block does. */
        .section .docblock, "aw"
        .globl  titleField
titleField:
        .fill   80 + 6 * 2, 1, 0

        .section .note.GNU-stack, "", @progbits
