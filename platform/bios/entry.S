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
   processor is tested first with code that runs on an 8086. The C++ code addresses the
   stack through ESP, so the high word of ESP, which DOS leaves undefined, is cleared before
   the first call into it; its calls and returns are 16-bit (cmake/NearCalls16.cmake), as
   this one is. */
#include "platform/bios/processor_check.inc"
        .section .text.entry, "ax"
        .globl  viewerChecked
viewerStart:
        processorCheck needs386Length, needs386
viewerChecked:                          /* where a packed executable restores the image from */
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

/* The title field and the block the converter fills: one screen row, then six words
   (document/document.h names them). They end the image, and the document text and line
   table are appended behind them; the build checks that the image ends exactly where the
   block does. */
        .section .docblock, "aw"
#ifdef MERVALO_LARGE_TEXT
/* The large layout's stack: its text runs on above the segment's first 64 KiB, where the
   standard layout keeps the stack, so the stack takes these bytes right below the title
   field instead, and the header's SP points at the title field. */
        .fill   1024, 1, 0
#endif
        .globl  titleField
titleField:
#ifdef MERVALO_LARGE_TEXT
        .fill   80 + 8 * 2, 1, 0        /* and the high words of the two 32-bit figures */
#else
        .fill   80 + 6 * 2, 1, 0
#endif

        .section .note.GNU-stack, "", @progbits
