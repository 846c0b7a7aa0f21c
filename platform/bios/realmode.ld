/* Lays the real-mode viewer out flat at offset 0x100 of its segment, as DOS loads it: stub,
   banner, code, data (zeros of .bss included, so that the document block can follow them in
   the file), then the title field and the document block last.

   The prompts' fields, which the viewer writes whole when it starts, are kept out of the
   file: they lie in the program-segment prefix from offset 0x5C on, where DOS puts the two
   file control blocks and the command tail (its default transfer area) that a program may
   read at its start. The viewer reads neither and calls no DOS function that uses them, so
   the prefix's last 164 bytes are its own. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  .fields 0x5C (NOLOAD) : { *(.bss.promptFields) }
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

ASSERT(SIZEOF(.fields) <= 0x100 - 0x5C, "the prompts' fields do not fit in the prefix")
ASSERT(constructorsEnd == constructorsStart,
       "the real-mode viewer must not need static constructors")
