; PRNCAP.COM: a resident helper for the DOSBox tests. DOSBox has no printer whose output a
; test could read back, so this program takes the printer ports' place: a create (INT 21h
; function 3Ch) or an open (3Dh) of the name LPT1, PRN or LPT2, in any letter case and with
; a colon, an extension or blanks behind it, opens PRINT1.CAP or PRINT2.CAP instead, making
; it when it is not there, and returns that handle positioned at the file's end. What the
; program then writes to the handle lands in the file, print job after print job. A create
; or open of a name with a wildcard fails, as under DOS, where DOSBox's drive would make a
; file of it. Every other call goes to DOS as it came.
;
; Run again while it is resident, it stays no second time: the resident copy takes the name
; in REFUSED.LST of the current directory (up to 63 bytes, ended by a zero byte or the
; file's end) as one whose create fails (error 5, access denied) while its open goes on to
; DOS, as on a drive that lets a file be written but not created anew; without that file
; no create is refused.
;
; Exit code 0 when it stays resident or takes a new name.

        cpu     8086
        org     0x100

CARRY_FLAG      equ 0x0001

        jmp     install

old21           dd 0
print1Name      db "PRINT1.CAP", 0
print2Name      db "PRINT2.CAP", 0
signature       db "PRNCAP 2"           ; how a second run knows the resident copy
SIGNATURE_SIZE  equ $ - signature
NAME_CAPACITY   equ 63
refusedName     times NAME_CAPACITY + 1 db 0

int21:
        cmp     ah, 0x3C
        je      .named
        cmp     ah, 0x3D
        je      .named
.chain:
        jmp     far [cs:old21]
.named:
        call    hasWildcard
        jc      .wildcard
        cmp     ah, 0x3C
        jne     .notRefused
        call    isRefused
        jc      .refused
.notRefused:
        push    si
        call    captureFor
        jnc     .printer
        pop     si
        jmp     .chain
.refused:
        mov     ax, 5                   ; "access denied"
        jmp     .failedCall
.wildcard:
        mov     ax, 3                   ; "path not found", as DOS answers such a name
.failedCall:
        push    bp
        mov     bp, sp
        or      word [bp+6], CARRY_FLAG
        pop     bp
        iret
.printer:
        ; The caller keeps BX, CX, DX and DS; AX returns the handle.
        push    bx
        push    cx
        push    dx
        push    ds
        push    cs
        pop     ds
        mov     dx, si
        mov     ax, 0x3D01              ; open for writing
        call    dos
        jnc     .opened
        mov     ah, 0x3C
        xor     cx, cx
        call    dos
        jc      .done
.opened:
        push    ax
        mov     bx, ax
        mov     ax, 0x4202              ; to the end: a later print follows an earlier one
        xor     cx, cx
        xor     dx, dx
        call    dos
        pop     ax
        clc
.done:
        pop     ds
        pop     dx
        pop     cx
        pop     bx
        pop     si
        ; The caller's flags, on the stack behind its return address, take the carry.
        push    bp
        mov     bp, sp
        jc      .failed
        and     word [bp+6], ~CARRY_FLAG
        pop     bp
        iret
.failed:
        or      word [bp+6], CARRY_FLAG
        pop     bp
        iret

; The DOS this program found, called as an interrupt.
dos:
        pushf
        call    far [cs:old21]
        ret

; SI = the capture file's name (in CS) for the name at DS:DX, with CF clear; CF set when
; the name is no printer port.
captureFor:
        push    ax
        push    bx
        mov     bx, dx
        mov     si, print1Name
        call    upperAt
        cmp     al, 'P'
        je      .prn
        cmp     al, 'L'
        jne     .no
        inc     bx
        call    upperAt
        cmp     al, 'P'
        jne     .no
        inc     bx
        call    upperAt
        cmp     al, 'T'
        jne     .no
        inc     bx
        mov     al, [bx]
        cmp     al, '1'
        je      .ended
        mov     si, print2Name
        cmp     al, '2'
        je      .ended
        jmp     .no
.prn:
        inc     bx
        call    upperAt
        cmp     al, 'R'
        jne     .no
        inc     bx
        call    upperAt
        cmp     al, 'N'
        jne     .no
.ended:
        mov     al, [bx+1]
        cmp     al, 0
        je      .yes
        cmp     al, ':'
        je      .yes
        cmp     al, '.'
        je      .yes
        cmp     al, ' '
        je      .yes
.no:
        pop     bx
        pop     ax
        stc
        ret
.yes:
        pop     bx
        pop     ax
        clc
        ret

; CF set when the name at DS:DX has a * or a ?. DOS creates and opens no such name, but
; DOSBox's drive would make a host file of it.
hasWildcard:
        push    ax
        push    bx
        mov     bx, dx
.next:
        mov     al, [bx]
        inc     bx
        cmp     al, '*'
        je      .found
        cmp     al, '?'
        je      .found
        cmp     al, 0
        jne     .next
        clc
        jmp     .done
.found:
        stc
.done:
        pop     bx
        pop     ax
        ret

; CF set when the name at DS:DX is the refused one, in any letter case.
isRefused:
        push    ax
        push    bx
        push    si
        cmp     byte [cs:refusedName], 0
        je      .differs
        mov     bx, dx
        mov     si, refusedName
.next:
        call    upperAt
        mov     ah, al
        push    bx
        push    ds
        push    cs
        pop     ds
        mov     bx, si
        call    upperAt
        pop     ds
        pop     bx
        cmp     al, ah
        jne     .differs
        inc     bx
        inc     si
        cmp     al, 0
        jne     .next
        stc
        jmp     .done
.differs:
        clc
.done:
        pop     si
        pop     bx
        pop     ax
        ret

; AL = the byte at DS:BX, a small letter made capital.
upperAt:
        mov     al, [bx]
        cmp     al, 'a'
        jb      .done
        cmp     al, 'z'
        ja      .done
        and     al, 0xDF
.done:
        ret

residentEnd:

; Everything below is dropped once the program stays resident.
install:
        mov     ax, 0x3521
        int     0x21
        call    isResident
        jne     .fresh
        call    loadRefusedName         ; into the resident copy at ES
        mov     ax, 0x4C00
        int     0x21
.fresh:
        mov     [old21], bx
        mov     [old21+2], es
        mov     ax, 0x2521
        mov     dx, int21
        int     0x21
        mov     dx, (residentEnd - $$ + 0x100 + 15) / 16
        mov     ax, 0x3100
        int     0x21

; ZF set when ES:BX, the INT 21h handler, is this program's own, resident already.
isResident:
        cmp     bx, int21
        jne     .out
        mov     si, signature
        mov     di, signature
        mov     cx, SIGNATURE_SIZE
        cld
        repe    cmpsb
.out:
        ret

; The name in REFUSED.LST of the current directory into the copy of this program at ES, or
; no name when the file cannot be read.
loadRefusedName:
        mov     di, refusedName
        mov     cx, NAME_CAPACITY + 1
        xor     al, al
        cld
        rep     stosb
        mov     ax, 0x3D00
        mov     dx, refusedListName
        int     0x21
        jc      .out
        mov     bx, ax
        push    ds
        push    es
        pop     ds
        mov     ah, 0x3F
        mov     cx, NAME_CAPACITY
        mov     dx, refusedName
        int     0x21
        pop     ds
        mov     ah, 0x3E
        int     0x21
.out:
        ret

refusedListName db "REFUSED.LST", 0
