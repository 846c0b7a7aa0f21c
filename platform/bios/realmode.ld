/* Lays the real-mode viewer out flat at offset 0x100 of its segment, as DOS loads it: stub,
   banner, code, data (zeros of .bss included, so that the document block can follow them in
   the file), then the title field and the document block last. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .image : {
    KEEP(*(.stub))
    KEEP(*(.banner))
    *(.text.entry)
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    *(.bss .bss.*)
    *(COMMON)
    constructorsStart = .;
    KEEP(*(.init_array .init_array.* .ctors .ctors.*))
    constructorsEnd = .;
    KEEP(*(.docblock))
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(constructorsEnd == constructorsStart,
       "the real-mode viewer must not need static constructors")
