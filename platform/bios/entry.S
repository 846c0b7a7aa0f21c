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

/* What `type` shows: stray header bytes, this text, then the end-of-file byte stops it. */
        .section .banner, "a"
        .ascii  "MERVALO Conversion utility. Vers 2.3\r\n"
        .ascii  "Made by mervalo from a plain text file.\r\n"
        .ascii  "It holds one document and a viewer for it;\r\n"
        .ascii  "it needs DOS and a 386 or later processor.\r\n"
        .ascii  "Esc ends the viewer and leaves the page shown.\r\n"
        .ascii  "To view the contents of this file\r\n"
        .ascii  "enter the name of the file from the DOS prompt.\r\n"
        .byte   0x1A

/* The viewer's start. The compiled viewer needs a 386 (it uses 32-bit registers), so the
   processor is tested first with code that runs on an 8086. The C++ code calls with 32-bit
   return addresses and addresses the stack through ESP, so the high word of ESP, which DOS
   leaves undefined, is cleared before the first call into it. */
        .section .text.entry, "ax"
viewerStart:
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0FFF, %ax            /* on an 8086 or 80186 bits 12-15 stay set */
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lneeds386
        mov     %cx, %ax
        or      $0x7000, %ax            /* on a 286 in real mode bits 12-14 stay clear */
        push    %ax
        popf
        pushf
        pop     %ax
        push    %cx
        popf
        test    $0x7000, %ax
        jz      .Lneeds386
        movzwl  %sp, %esp
        cld
        calll   runViewer
        ret
.Lneeds386:
        push    %cx
        popf
        mov     $needs386, %dx
        mov     $0x09, %ah
        int     $0x21
        ret
needs386:
        .ascii  "This program needs an 80386 or later processor.\r\n$"

/* The title field and the block the converter fills: one screen row, then six words
   (document/document.h names them). They end the image, and the document text and line
   table are appended behind them; the build checks that the image ends exactly where the
   block does. */
        .section .docblock, "aw"
        .globl  titleField
titleField:
        .fill   80 + 6 * 2, 1, 0

        .section .note.GNU-stack, "", @progbits
