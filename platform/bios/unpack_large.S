/* The start-up code of a packed large executable: checks the processor, restores the image
   of either large viewer (bit 7 blinking or a bright background), whose text and line table
   run on past the program segment's first 64 KiB, then starts it as the large executable
   starts.

   The file holds, behind the large viewer's stub and banner:

       unpackLargeEntry: the processor check, then the move below, run where the viewer's
                         start will be
       the stream        the image behind the check up to the end of its text, in ZX0's
                         paired coding (converter/zx0.h), no copy in it longer than 16 KiB
                         nor from the byte just behind, evened to whole double words by
                         zero bytes behind its end marker
       unpackLargeBody:  the decoder, carried along by the move

   The converter fills in the entry's words. The check is the viewer's own, byte for byte
   (processor_check.inc), and runs on an 8086, so an older processor is told that it needs a
   386 before anything is unpacked; the rest is 386 code.

   Every position here is a distance from the start of the program's segment, 32 bits wide,
   and is reached through a segment register set to the paragraph that holds it. The header
   gives a stack of its own above everything the unpacker writes, and asks DOS for memory up
   to its top. The entry moves the stream and the decoder up, by double words from the top
   down, 32 KiB from one pair of paragraphs at a time, so that the stream ends just far
   enough behind the restored text for the decoder to write the image over it and the line
   table behind the text clear of the decoder. The decoder moves DS and ES on before a pointer
   could pass the end of its segment (see longCopy), rebuilds
   the line table of 32-bit positions behind the text, then sets DS, ES and SS to the
   program's segment, SP to the title field with the stub's return on it, and jumps to the
   viewer behind its check: from there on the viewer goes on as in the large executable. */

#include "platform/bios/processor_check.inc"
        .code16
        .section .text, "ax"

        .globl  unpackLargeEntry, unpackLargeKept, unpackLargeCount, unpackLargeFrom
        .globl  unpackLargeTo, unpackLargeStart, unpackLargeStack, unpackLargeText
        .globl  unpackLargeSegment, unpackLargeOffset, unpackLargeMessage
        .globl  unpackLargeMessageLength, unpackLargeBody, unpackLargeEnd
unpackLargeEntry:
        processorCheck 0, 0
unpackLargeKept:                        /* the end of what the large executable shares */
        .set    unpackLargeMessageLength, processorCheckLength
        .set    unpackLargeMessage, processorCheckMessage
        .byte   0x66, 0xBB              /* mov $unpackLargeCount, %ebx: the bytes to move */
unpackLargeCount:
        .long   0
        .byte   0x66, 0xBA              /* mov $unpackLargeFrom, %edx: where they end now */
unpackLargeFrom:
        .long   0
        .byte   0x66, 0xBD              /* mov $unpackLargeTo, %ebp: where they are to end */
unpackLargeTo:
        .long   0
        mov     %cs, %ax
move:
        mov     $0x8000, %ecx
        cmp     %ecx, %ebx
        jae     1f
        mov     %ebx, %ecx
1:      sub     %ecx, %ebx
        sub     %ecx, %edx
        sub     %ecx, %ebp
        mov     %edx, %esi              /* DS:SI and ES:DI: the part's last double words */
        shr     $4, %esi
        add     %ax, %si
        mov     %si, %ds
        mov     %ebp, %edi
        shr     $4, %edi
        add     %ax, %di
        mov     %di, %es
        mov     %edx, %esi
        and     $15, %esi
        lea     -4(%esi,%ecx), %esi
        mov     %ebp, %edi
        and     $15, %edi
        lea     -4(%edi,%ecx), %edi
        shr     $2, %ecx
        std
        rep movsl
        cld
        test    %ebx, %ebx
        jnz     move
        mov     %ax, %fs                /* the program's segment, for the decoder's end */
        mov     %ebp, %esi              /* DS:SI: the stream's first byte, moved */
        shr     $4, %esi
        add     %ax, %si
        mov     %si, %ds
        mov     %bp, %si
        and     $15, %si
        mov     %ax, %es
        .byte   0xBF                    /* mov $unpackLargeStart, %di: where restoring begins */
unpackLargeStart:
        .word   0
        push    %di                     /* where the viewer goes on */
        .byte   0x68                    /* push $unpackLargeStack: the viewer's stack top */
unpackLargeStack:
        .word   0
        .byte   0x66, 0x68              /* pushl $unpackLargeText: the text's start */
unpackLargeText:
        .long   0
        .byte   0x05                    /* add $unpackLargeSegment, %ax: the decoder's */
unpackLargeSegment:
        .word   0
        push    %ax
        .byte   0x68                    /* push $unpackLargeOffset */
unpackLargeOffset:
        .word   0
        xor     %cx, %cx
        lret                            /* to the decoder in its new place */

/* The stream's bits come in pairs (ZX0's paired coding, converter/zx0.h): every block has
   an even number of them, the first block's type bit included, which the first byte of bits
   holds as read already, so every other byte of bits holds four pairs whole. Only a pair's
   first bit may need a new byte; it goes into the carry flag, and a byte of bits is read when
   the last one is used. */
        .macro  firstBit
        add     %al, %al
        jnz     0f
        mov     %ds:(%bp), %al
        inc     %bp
        adc     %al, %al
0:
        .endm

/* A pair's second bit, into the carry flag: the byte that held the first still holds it. */
        .macro  secondBit
        add     %al, %al
        .endm

/* Whether a run of CX literals may go at once: DS:BP reads the stream, ES:DI writes the
   image, and neither may pass 0xFFFF within a block, nor the stream's reads behind it. */
        .macro  fitsSegment
        mov     %cx, %si
        or      %bp, %si
        or      %di, %si
        cmp     $0x7FF0, %si
        .endm

/* The decoder: position-independent, it runs at the paragraph the entry jumped to. DS:BP
   reads the stream, so that SI is free for a copy's source; AL holds the bits not yet used
   above a 1 that marks their end, BX is the last offset as a negative number, CX is 0
   whenever a block begins, and the stack holds the text's start, the viewer's stack top,
   where the viewer goes on, and the stub's return. The blocks are laid out so that a copy
   from a new offset, the text's usual block, runs into the next one without a jump. */
unpackLargeBody:
        lea     0x4000(%di), %dx        /* where the pointers are next moved on */
        mov     %si, %bp
        mov     %ds:(%bp), %al          /* the first byte of bits, as it stands once the */
        inc     %bp                     /* first block's type bit is read */
        jmp     literals

/* The offset's MSB and the length, whose data bits are most of the stream's, are read in
   line. */
newOffset:
        mov     $0xFFFE, %cx            /* CL = 0xFE: the MSB's data bits go in inverted */
        secondBit
        jc      2f
1:      firstBit
        adc     %cx, %cx
        secondBit
        jnc     1b
2:      inc     %cl                     /* CL = -MSB; 0 is the end marker */
        jz      lineTable
        mov     %cl, %bh
        mov     %ds:(%bp), %bl
        inc     %bp
        rcr     $1, %bx                 /* BX = -offset; carry: the length's first flag */
        mov     $1, %cx
        jc      4f
3:      firstBit
        adc     %cx, %cx
        secondBit
        jnc     3b
4:      inc     %cx                     /* the length is the value + 1 */
copy:
        cmp     %dx, %di
        jae     longCopy
copyWords:                              /* two bytes a step: no copy is from the byte behind */
        lea     (%bx,%di), %si
        shr     $1, %cx
        jnc     1f
        movsb   %es:(%si), %es:(%di)
1:      rep movsw %es:(%si), %es:(%di)
afterCopy:
        firstBit
        jc      newOffset
literals:
        inc     %cx
        call    eliasFlag               /* the run's length */
        fitsSegment
        ja      longLiterals
        mov     %bp, %si
        rep movsb
        mov     %si, %bp
afterLiterals:
        firstBit
        jc      newOffset
        inc     %cx
        call    eliasFlag               /* a copy from the last offset: its length */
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

/* A run of literals that may pass the segment's end: both pointers moved on first, then in
   parts of 16 KiB. */
longLiterals:
        call    normaliseStream
        call    normaliseOutput
        mov     %bp, %si
        cmp     $0x4000, %cx
        jbe     1f
        sub     $0x4000, %cx
        push    %cx
        mov     $0x4000, %cx
        rep movsb
        pop     %cx
        mov     %si, %bp
        jmp     longLiterals
1:      rep movsb
        mov     %si, %bp
        jmp     afterLiterals

/* A copy checks DI alone, against DX, which stands 16 KiB above where DI stood when the
   pointers were last moved on; here they are moved on again. No copy is longer than 16 KiB
   (the converter keeps them so), and DI stands below 0x7F90 once moved on, so no copy passes
   0xFFFF, and every copy reaches back inside ES. The stream cannot run ahead either: a block
   takes at most 25 bits of stream for each 8 bits it writes (a copy of 2 bytes from the
   farthest offset), and a copy begins with fewer than 16 KiB written since the pointers were
   moved on, so BP stands below 0x6500 then; a run of literals checks both pointers itself,
   for it may be longer. */
longCopy:
        call    normaliseStream
        call    normaliseOutput
        lea     0x4000(%di), %dx
        jmp     copyWords

/* BP below 16, DS moved on to match. */
normaliseStream:
        push    %ax
        mov     %bp, %ax
        shr     $4, %ax
        mov     %ds, %si
        add     %ax, %si
        mov     %si, %ds
        and     $15, %bp
        pop     %ax
        ret

/* DI from 0x7F80 on taken down to below 0x7F90, ES moved on to match: a copy reaches at most
   32,640 bytes back, which stays inside ES. */
normaliseOutput:
        cmp     $0x7F80, %di
        jb      1f
        push    %ax
        lea     -0x7F80(%di), %ax
        shr     $4, %ax
        mov     %es, %si
        add     %ax, %si
        mov     %si, %es
        and     $15, %di
        or      $0x7F80, %di
        pop     %ax
1:      ret

/* The stream ends with the text; its line table is written behind it, as the converter lays
   it out: where each line starts as a distance from the program segment's start (the text's
   start, then behind each LF), the last entry the end sentinel just behind the text. The
   text is scanned in parts of at most 65,520 bytes, each from the paragraph where it starts:
   ES:DI scans, EBP is the distance of ES from the program's segment in bytes, so that an LF
   found costs the entry's few instructions alone; ESI is what is left behind the part, GS:BX
   the next entry. */
lineTable:
        mov     %es, %ax
        mov     %fs, %bp
        sub     %bp, %ax
        movzwl  %ax, %esi
        shl     $4, %esi
        movzwl  %di, %eax
        add     %eax, %esi              /* the text's end */
        mov     %es, %ax
        mov     %ax, %gs
        mov     %di, %bx
        popl    %edx                    /* the text's start: the first entry */
        sub     %edx, %esi
        mov     %edx, %gs:(%bx)
        add     $4, %bx
        mov     $0x0A, %al
        test    %esi, %esi
        jz      tableDone               /* an empty text: its start is its end */
part:
        mov     %edx, %ecx              /* ES:DI: the part's first byte */
        shr     $4, %ecx
        mov     %fs, %di
        add     %di, %cx
        mov     %cx, %es
        mov     %edx, %ebp
        and     $0xFFFFFFF0, %ebp
        movzwl  %dx, %edi
        and     $15, %di
        mov     $0xFFF0, %ecx
        cmp     %ecx, %esi
        jae     1f
        mov     %esi, %ecx
1:      sub     %ecx, %esi
scan:
        repne scasb
        jne     partEnd                 /* no LF up to the part's end */
        lea     (%ebp,%edi), %edx
        mov     %edx, %gs:(%bx)
        add     $4, %bx
        jns     scan
        push    %ax                     /* GS:BX moved on before it passes 0xFFFF */
        mov     %bx, %ax
        shr     $4, %ax
        mov     %gs, %dx
        add     %dx, %ax
        mov     %ax, %gs
        and     $15, %bx
        pop     %ax
        jcxz    partEnd
        jmp     scan
partEnd:
        lea     (%ebp,%edi), %edx       /* where the next part starts */
        test    %esi, %esi
        jnz     part
        cmpb    %al, %es:-1(%di)
        je      tableDone               /* the last LF's entry is the end sentinel */
        mov     %edx, %gs:(%bx)
tableDone:
        pop     %cx                     /* the viewer's stack top */
        pop     %dx                     /* where it goes on */
        pop     %bx                     /* the stub's return */
        mov     %fs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %ss
        mov     %cx, %sp
        push    %bx
        push    %ax
        push    %dx
        lret
unpackLargeEnd:

        .section .note.GNU-stack, "", @progbits
