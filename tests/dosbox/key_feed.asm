; KEYFEED.COM: a resident helper for the DOSBox tests. It types a fixed list of keys into
; the program that runs after it and photographs the screen for the test to read.
;
; - INT 16h function 00h returns the next key word of KEYS.BIN (little-endian words, read
;   once at install time); function 01h reports that key as waiting (ZF clear, AX the key)
;   without taking it. When the list is used up both give Esc (0x011B) every time, which
;   ends any prompt and then the viewer. Other functions go to the BIOS.
; - The first function 00h read past the end of the list writes WAIT.BIN: the screen as
;   the viewer left it to wait for a key the script does not have.
; - INT 20h, with which the viewer's entry stub ends the program, writes DUMP.BIN before
;   DOS terminates: the screen the viewer leaves behind.
;
; - Run again while it is resident, it stays no second time: the resident copy takes the
;   KEYS.BIN of the current directory as its new list, from its first key, and will write
;   its screen files there; bit 7 of an attribute blinks again, as the PC starts its text
;   mode. So one DOS session can run several programs, each with keys of its own, each in a
;   directory of its own.
;
; A screen file is video memory B800:0000, 4000 bytes (character, attribute; 80 x 25),
; then the cursor of page 0 as row and column, one byte each, then how the display shows
; bit 7 of an attribute, as the VGA's attribute controller has it: 1 blinking, 0 as the
; background's intensity.
;
; Exit codes when it cannot read its keys: 1 KEYS.BIN missing, 2 KEYS.BIN too long or odd.

        cpu     8086
        org     0x100

KEY_CAPACITY    equ 1024                ; key words KEYS.BIN may hold
ESC_KEY         equ 0x011B
ZERO_FLAG       equ 0x0040
BLINK_BIT       equ 0x08                ; of the attribute controller's mode control register

        jmp     install

signature       db "KEYFEED 2"          ; how a second run knows the resident copy
SIGNATURE_SIZE  equ $ - signature
old16           dd 0
old20           dd 0
nextKey         dw 0                    ; byte offset of the next key in keys
keyBytes        dw 0                    ; bytes of keys loaded
waitTaken       db 0                    ; whether WAIT.BIN has been written
cursorPos       db 0, 0                 ; row, column, for the screen file
highBit         db 0                    ; 1: bit 7 blinks; 0: it brightens the background
waitName        db "WAIT.BIN", 0
dumpName        db "DUMP.BIN", 0

int16:
        cmp     ah, 0x00
        je      .read
        cmp     ah, 0x01
        je      .peek
        jmp     far [cs:old16]
.read:
        call    peekKey
        jc      .past
        add     word [cs:nextKey], 2
        iret
.past:
        cmp     byte [cs:waitTaken], 0
        jne     .done
        mov     byte [cs:waitTaken], 1
        push    dx
        mov     dx, waitName
        call    saveScreen
        pop     dx
.done:
        iret
.peek:
        call    peekKey
        push    bp
        mov     bp, sp
        and     word [bp+6], ~ZERO_FLAG ; the caller's flags: a key is waiting
        pop     bp
        iret

; AX = the next key word, or Esc with CF set when the list is used up.
peekKey:
        push    si
        mov     si, [cs:nextKey]
        cmp     si, [cs:keyBytes]
        jae     .used
        mov     ax, [cs:keys+si]
        pop     si
        clc
        ret
.used:
        mov     ax, ESC_KEY
        pop     si
        stc
        ret

int20:
        push    dx
        mov     dx, dumpName
        call    saveScreen
        pop     dx
        jmp     far [cs:old20]

; Writes the screen file named at CS:DX; every register is kept. A file that cannot be
; created is left out, and the test reports it missing.
saveScreen:
        push    ax
        push    bx
        push    cx
        push    dx
        push    ds
        push    cs
        pop     ds
        push    dx
        mov     ah, 0x03
        mov     bh, 0
        int     0x10
        mov     [cursorPos], dh
        mov     [cursorPos+1], dl
        call    readHighBit
        pop     dx
        mov     ah, 0x3C
        xor     cx, cx
        int     0x21
        jc      .out
        mov     bx, ax
        mov     ax, 0xB800
        mov     ds, ax
        xor     dx, dx
        mov     cx, 4000
        mov     ah, 0x40
        int     0x21
        push    cs
        pop     ds
        mov     dx, cursorPos
        mov     cx, 3
        mov     ah, 0x40
        int     0x21
        mov     ah, 0x3E
        int     0x21
.out:
        pop     ds
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        ret

; The attribute controller's mode control register (index 10h, read with the palette left
; on) says whether the display blinks bit 7; reading the input status register first and
; last leaves the controller expecting an index, as the BIOS expects it.
readHighBit:
        push    ax
        push    dx
        mov     dx, 0x3DA
        in      al, dx
        mov     dx, 0x3C0
        mov     al, 0x30
        out     dx, al
        inc     dx
        in      al, dx
        mov     byte [highBit], 0
        test    al, BLINK_BIT
        jz      .bright
        mov     byte [highBit], 1
.bright:
        mov     dx, 0x3DA
        in      al, dx
        pop     dx
        pop     ax
        ret

keys:
        times   KEY_CAPACITY * 2 + 2 db 0 ; one word more, to see a list that is too long
residentEnd:

; Everything below is dropped once the program stays resident.
install:
        mov     ax, 0x3516
        int     0x21
        call    isResident
        jne     .fresh
        call    loadKeys                ; into the resident copy at ES
        jc      fail
        mov     ax, 0x1003              ; bit 7 blinks, as the text mode starts
        mov     bl, 1
        int     0x10
        mov     ax, 0x4C00
        int     0x21

.fresh:
        push    cs
        pop     es
        call    loadKeys
        jc      fail
        mov     ax, 0x3516
        int     0x21
        mov     [old16], bx
        mov     [old16+2], es
        mov     ax, 0x3520
        int     0x21
        mov     [old20], bx
        mov     [old20+2], es
        mov     ax, 0x2516
        mov     dx, int16
        int     0x21
        mov     ax, 0x2520
        mov     dx, int20
        int     0x21

        mov     dx, (residentEnd - $$ + 0x100 + 15) / 16
        mov     ax, 0x3100
        int     0x21

; ZF set when ES:BX, the INT 16h handler, is this program's own, resident already.
isResident:
        cmp     bx, int16
        jne     .out
        mov     si, signature
        mov     di, signature
        mov     cx, SIGNATURE_SIZE
        cld
        repe    cmpsb
.out:
        ret

; Reads KEYS.BIN of the current directory into the copy of this program at ES and starts
; its list from the first key. CF set on failure, with DX the message and AL the exit code.
loadKeys:
        mov     ax, 0x3D00
        mov     dx, keysName
        int     0x21
        jc      .noKeys
        mov     bx, ax
        push    ds
        push    es
        pop     ds
        mov     ah, 0x3F
        mov     cx, KEY_CAPACITY * 2 + 2
        mov     dx, keys
        int     0x21
        pop     ds
        pushf
        push    ax
        mov     ah, 0x3E
        int     0x21
        pop     ax
        popf
        jc      .noKeys
        cmp     ax, KEY_CAPACITY * 2
        ja      .badKeys
        test    al, 1
        jnz     .badKeys
        mov     [es:keyBytes], ax
        mov     word [es:nextKey], 0
        mov     byte [es:waitTaken], 0
        clc
        ret
.noKeys:
        mov     dx, noKeysText
        mov     al, 1
        stc
        ret
.badKeys:
        mov     dx, badKeysText
        mov     al, 2
        stc
        ret

; Says why at DX and ends with exit code AL.
fail:
        push    ax
        mov     ah, 0x09
        int     0x21
        pop     ax
        mov     ah, 0x4C
        int     0x21

keysName        db "KEYS.BIN", 0
noKeysText      db "KEYFEED: cannot read KEYS.BIN", 13, 10, "$"
badKeysText     db "KEYFEED: KEYS.BIN is too long or has an odd size", 13, 10, "$"
