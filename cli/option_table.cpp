/*
 * Holds the command line's vocabulary as two constant tables, one of options and one of verbs,
 * together with the longer texts of the help, and answers lookups over them. main finds a verb's
 * row with findVerb and calls the function in it; findOption resolves an option's name for one
 * verb, since a name may have several rows, each for different verbs. Two static_asserts check the
 * tables while compiling, and the lookups rely on what they prove. Nothing here changes at run
 * time, so the pointers, spans and views handed out of the tables stay valid for the whole
 * program.
 */
#include "cli/option_table.h"

#include "cli/verbs.h"

#include <algorithm>
#include <array>

#ifndef MERVALO_VERSION
// A build that defines no version prints "mervalo unknown" for --version. A definition from
// outside has to be a string literal, quotes included, because toolVersion returns it as a
// string_view.
#define MERVALO_VERSION "unknown"
#endif

namespace {

using namespace verbs;

// The verbs that run the viewer on the host's files, and so have T write and print there.
constexpr VerbSet kRunning = view | screen;
// The verbs that show colours, where bit 7 may blink or brighten the background.
constexpr VerbSet kShowing = view | screen | html;

// The row of a flag: no alias, no value, and no verb that cannot do without it.
constexpr OptionRow flag(Option id, std::string_view name, std::string_view help, VerbSet verbs) {
  // The fields go by position: identity, name, aliases, the value's name, its kind, its choices,
  // the help, the verbs that take the option and the verbs that need it. The closing 0 is the
  // empty set of verbs. A switch with a short name, such as --quiet with -q, cannot be made here,
  // as the alias is fixed to none, and is written out as an OptionRow.
  return {id, name, "", "", ValueKind::none, "", help, verbs, 0};
}

// The size is deduced, so a new option is one more row, with an Option identity to go with it. An
// option that means different things to different verbs has a row for each meaning: --ansi reads
// ANSI art for the converting verbs and writes an ANSI file for extract, under one identity but
// with verb sets that do not meet. The last set holds the verbs that cannot do without the option:
// --output is taken by build, html and extract, but demanded only by build and html, since extract
// can fall back to standard output.
constexpr std::array kOptions = {
    OptionRow{Option::output, "--output", "-o", "OUTPUT", ValueKind::file, "",
              "the file to write: written to a temporary file beside it and renamed, so that it "
              "is either whole or as it was; a symbolic link is followed, a device or a FIFO "
              "written into; - writes standard output",
              build | html | extract, build | html},
    OptionRow{Option::title, "--title", "", "TEXT", ValueKind::text, "",
              "the title row, centred, at most 80 characters (default: FILE's name, or \"stdin\" "
              "for -)",
              converting, 0},
    flag(Option::cp437, "--cp437",
         "FILE is in code page 437 already: take its bytes as they are (default: FILE is "
         "UTF-8 and is converted to 437)",
         converting),
    flag(Option::cp437, "--cp437",
         "write the bytes as stored: code page 437, CR LF line ends (build it again with "
         "--cp437)",
         extract),
    OptionRow{Option::encoding, "--encoding", "", "NAME", ValueKind::charset, "",
              "FILE is in the character set NAME, as iconv names them (UTF-16, WINDOWS-1252, "
              "LATIN1, ...; 'iconv -l' lists them, and no other name is taken): convert it to "
              "UTF-8, then on as usual",
              converting | extract, 0},
    flag(Option::transliterate, "--transliterate",
         "write the typography that 437 lacks (curly quotes, dashes, the ellipsis, special "
         "spaces and the like) in its nearest 437 or ASCII form, and say how many characters "
         "changed; without it, such characters are errors",
         converting | extract),
    flag(Option::plain, "--plain",
         "FILE is not written for the markup: every tilde in it is a literal one (stored as "
         "~~), so that ~25 or ~dave/ show as they stand",
         converting),
    OptionRow{Option::tabs, "--tabs", "", "N", ValueKind::tabStop, "",
              "write each tab as spaces up to the next tab stop, one every N columns of the "
              "screen (colour escapes and bookmarks take none); without it, a tab is stored "
              "as it stands and shows as one cell, the glyph of its byte",
              converting | extract, 0},
    flag(Option::ansi, "--ansi",
         "FILE is ANSI art (the default for a name ending in .ans): code page 437 drawn as "
         "the PC's ANSI driver draws it, into rows of 80 cells, its SAUCE record read for "
         "the title; what the driver would do that a document cannot is a warning",
         converting),
    flag(Option::steadyColours, "--steady-colours",
         "begin every line whose colour depends on how the reader reaches it with the "
         "escape of its colour read down from the top, so that every way to it shows the "
         "same colours, and say how many bytes that added",
         converting),
    flag(Option::brightBackgrounds, "--bright-backgrounds",
         "make an executable that switches the PC to bright backgrounds at start, so that "
         "bit 7 of a colour brightens the background instead of blinking (art whose SAUCE "
         "record asks for it gets one without this)",
         build),
    flag(Option::large, "--large",
         "make the large layout's executable, whose text and line table run on past the "
         "program's 64 KiB segment (up to 450,000 bytes of text and 32,766 lines; DOS must "
         "have the whole file's size free, plus 256 bytes), even for a document that fits "
         "the standard one",
         build),
    flag(Option::pack, "--pack",
         "make the smallest executable that behaves as the standard one: the same header, "
         "stub and banner, then the viewer and the document compressed, which a small "
         "unpacker restores in memory before the viewer starts, past 64 KiB for a large "
         "document (info tells both sizes)",
         build),
    flag(Option::ansi, "--ansi",
         "write an ANSI file instead: the colours as SGR sequences, CR LF line ends, the "
         "first 80 cells of each line, and a SAUCE record: the one the executable carries "
         "from the art it was built of (title, author, group, date, comments, flags), or "
         "one with the title and today's date (SOURCE_DATE_EPOCH's, where set: whole "
         "seconds since 1970, else a usage error)",
         extract),
    flag(Option::text, "--text",
         "FILE is text even though it begins with \"MZ\", as a DOS executable does (without "
         "it, such a FILE is taken for an executable)",
         converting | extract),
    flag(Option::watch, "--watch",
         "read FILE again whenever it changes on disk (once a burst of changes is over, "
         "and never while a prompt is open, whose texts are kept), and show it at the same "
         "line and column where the new text still has them; while it does not build, the "
         "error is shown in place of the page",
         view),
    OptionRow{Option::rows, "--rows", "", "24|25", ValueKind::choice, "24 25",
              "24: always rows 1-24; 25: all rows, so the terminal must have 25 (default: 25 "
              "where the terminal has them)",
              view, 0},
    OptionRow{Option::line, "--line", "", "LINE", ValueKind::line, "",
              "open at line LINE (1-9999) the way a reader gets there, with the viewer's Go to "
              "line: N, the number, Enter; G opens at the end (End), /TEXT at the first line "
              "that holds TEXT, as F finds it (F, the text, Enter); +LINE, +G and +/TEXT, as "
              "for less, say the same",
              view, 0, "+"},
    flag(Option::lessKeys, "--less-keys",
         "also take less's keys while the viewer waits for a command (never in its "
         "prompts), as listed below: q ends; Space, f and b page; j, k, d and u scroll; g "
         "and G go to the start and the end, NUMBER g to that line; / and ? search forward "
         "and backward, n and N again, the hits in reverse video; = says where the page "
         "stands; Esc ends nothing",
         view),
    OptionRow{Option::lineNumbers, "--line-numbers", "-N", "", ValueKind::none, "",
              "with --less-keys, each text row's line number in a margin on the left, as "
              "less's -N shows it (the key -N shows it or takes it away)",
              view, 0},
    flag(Option::mouse, "--mouse",
         "the mouse wheel scrolls through the terminal's mouse reporting (selecting text "
         "then takes Shift); without it, view asks the terminal to send Up and Down for "
         "the wheel (xterm's alternate scroll mode), and the mouse selects as usual",
         view),
    OptionRow{Option::keys, "--keys", "", "SCRIPT", ValueKind::keys, "",
              "the keys to type: a key script, or @PATH for one in a file", screen, 0},
    flag(Option::waiting, "--waiting",
         "print the screen the viewer was waiting on when the script ran out (a prompt with "
         "its field open, say), not the one the Escs that end it leave",
         screen),
    flag(Option::attrs, "--attrs",
         "also print 25 lines of 80 two-digit hex attributes and a last line with the "
         "cursor as ROW COL",
         screen),
    OptionRow{Option::png, "--png", "", "OUT.png", ValueKind::file, "",
              "draw the screen as the PC shows it instead: 640 x 400 pixels, 8 x 16 a cell, the "
              "16 colours of its text mode, the console font of Debian's console-data, and "
              "blinking text in its \"on\" phase; - writes standard output",
              screen, 0},
    OptionRow{Option::html, "--html", "", "OUT.html", ValueKind::file, "",
              "write the screen as a web page instead: the same characters and colours as text, "
              "in DejaVu Sans Mono, with no scripts and nothing from elsewhere; - writes "
              "standard output (with --png, each must write a place of its own)",
              screen, 0},
    flag(Option::brightBackgrounds, "--bright-backgrounds",
         "show bit 7 of a colour as a bright background (default: blinking, as the PC's "
         "text mode starts)",
         kShowing),
    OptionRow{Option::files, "--files", "", "DIR", ValueKind::directory, "",
              "the drive T writes to: every name T uses is a DOS path from DIR (\\ and / "
              "separate, .. stops at DIR), each part a DOS name (any letter case, cut to 8.3, "
              "new files in capitals), and nothing outside DIR is written, a symbolic link "
              "that leads out of it refused (default: the current directory, with Linux paths, "
              "as for view)",
              screen, 0},
    OptionRow{Option::lpt1, "--lpt1", "", "COMMAND", ValueKind::command, "",
              "what T runs to print to LPT1 (or PRN), the document text on its standard input: a "
              "program and its arguments, split at spaces and run without a shell (default: lp)",
              kRunning, 0},
    OptionRow{Option::lpt2, "--lpt2", "", "COMMAND", ValueKind::command, "",
              "what T runs to print to LPT2, as --lpt1 (default: lp)", kRunning, 0},
    flag(Option::json, "--json",
         "the same as one JSON object, for scripts; a byte of a name or text that is no "
         "UTF-8 is U+FFFD there",
         info),
    flag(Option::json, "--json",
         "the problems of every FILE as one JSON document, for scripts: {\"files\": [{\"file\", "
         "\"diagnostics\": [{\"line\", \"column\", \"severity\", \"message\"}]}]}, without "
         "line and column where a problem is about the whole file; a record that counts the "
         "rest of a kind adds \"grouped\" (how many) and \"lastLine\"; a byte of a name or "
         "text that is no UTF-8 is U+FFFD there",
         check),
    OptionRow{Option::quiet, "--quiet", "-q", "", ValueKind::none, "",
              "only the problems, errors and warnings: no notes, such as the room a document takes",
              check, 0},
};

// Serves as the details of info's row, and has to stand before kVerbs, whose initialiser reads it.
constexpr std::string_view kFileOperand =
    "FILE is an executable made by build, or a text file, converted exactly as build converts "
    "it; - reads it from standard input, titled \"stdin\" unless --title says otherwise.";

// The rows stand in the order of the verbs' bits, and the fields go by position: name, bit, the
// operand's name, how many operands, the summary, what the verb does, its details, and the
// function that runs it. A new verb needs its bit in `all` and its row in the matching place. The
// long texts are raw literals, in which line ends and leading spaces are part of the text: the
// lists of keys depend on them, and each text starts right behind the parenthesis so that it has
// no empty first line.
constexpr std::array kVerbs = {
    VerbRow{"build", build, "FILE", OperandCount::one,
            "make the DOS executable OUTPUT from the text file FILE",
            R"(Makes OUTPUT, a DOS executable that shows the text of FILE when it is run.
FILE - reads the text from standard input, titled "stdin" unless --title says
otherwise.)",
            R"(Lines may end with LF, CR LF or CR. In the standard layout the document, the
viewer and its stack share one 64 KiB segment; a document too large for it
builds in the large layout instead (see --large), with bright backgrounds too
where they are asked for, and one past the large layout's limits is refused,
naming the limit. The warnings of 'mervalo check' are printed on standard
error, and the executable is made all the same. A new OUTPUT gets the mode
0666 less the umask; one that is replaced keeps its permissions.

Markup in the text: ~1f sets the colour (background, foreground in hex),
~~ shows a tilde, ~#1 to ~#0 mark bookmarks for F1 to F10.)",
            runBuild},
    VerbRow{"view", view, "FILE", OperandCount::oneOrMoreOrStandardInput,
            "read FILE in this terminal, with the viewer the executable carries",
            R"(Shows FILE in this terminal with the viewer the executable carries, as it runs
under DOS: the 80 x 25 screen at the top left, the same keys, and Esc to end,
which leaves the page above the shell's prompt. On a terminal of 24 rows, rows
1-24 show (the text and the status row) and the title goes to the window title
where the terminal has one. Ctrl+Z suspends, Ctrl+L redraws the terminal.)",
            R"(FILE is an executable made by build, or a text file, converted exactly as build
converts it; - reads it from standard input (titled "stdin" unless --title
says otherwise), and the keys still come from the terminal. Without FILE,
standard input is read where it is not a terminal: ls | mervalo view.

Where standard output is not a terminal (a pipe, a file), view shows no screen:
it writes the document's text as 'mervalo extract' does and ends with 0, so
that mervalo view FILE | head gives its first lines.

T writes the document text, as the executable stores it (markup and CR LF
line ends included), to the file whose name is typed: a Linux path, relative
to the current directory, taken as DOS takes a name: trailing blanks go, and
a blank name, * ? " < > | and control bytes are refused. An existing file is
replaced whole, or written over in place where its directory cannot be
written; a file without write permission is left as it is, also for root; a
symbolic link is written through, and a FIFO or a device is written into.
LPT1 and LPT2 (in any case, with a colon or an extension; PRN is LPT1) print
instead; NUL keeps nothing, and the other DOS devices (CON, AUX, COM1-COM4,
LPT3) fail. While a print command runs, the status row says so, and Esc ends
it. What T could not write is said on stderr when the viewer ends.

With --less-keys, while the viewer waits for a command, less's keys work as
well (a number N typed first changes some of them), and the status row says
what happened until the next key: a search without a hit, the = line, how a
write went. Esc there begins a two-key command and ends nothing.
  e j Enter Ctrl-E Ctrl-N   forward a line (N lines)
  y k Ctrl-Y Ctrl-K Ctrl-P  backward a line (N lines)
  f Space Ctrl-F Ctrl-V     forward a window (N lines)
  b Ctrl-B Esc-v            backward a window (N lines)
  z w                       forward, backward a window (N: the window's size)
  d Ctrl-D u Ctrl-U         forward, backward half a window (N: the half's size)
  g < Esc-<   G > Esc->     the first line, the last page (line N)
  p %                       the first line (N percent into the document)
  Esc-) Esc-(               right, left 20 columns
  /TEXT ?TEXT               search forward, backward (any case); hits stand out
  n N Esc-n Esc-N           search again, forward, backward (the Nth hit)
  Esc-u                     hits no longer stand out
  m LETTER  ' LETTER        mark the top line; go back to the mark
  ''                        back to where the page was before the last jump
  = Ctrl-G                  the file, its lines shown, byte and percent
  r R Ctrl-R Ctrl-L         repaint
  v                         edit the file in $VISUAL or $EDITOR at the top line
  -N                        line numbers in a margin, or none
  -S                        chop long lines (they always are here)
  F                         the end, again each time the file grows (--watch),
                            until Ctrl-C
  :n :p                     the next, the previous FILE (several may be given)
  h H                       a summary of these keys
  q Q :q :Q ZZ              end)",
            runView},
    VerbRow{"screen", screen, "FILE", OperandCount::one,
            "run the viewer on FILE without a terminal, type SCRIPT, and print the final "
            "screen, or draw it as a picture or a web page",
            R"(Runs the viewer on FILE with no terminal: types the keys of SCRIPT, then Esc
until the viewer ends, and prints the final screen as 25 lines of text, or
draws it as a picture or a web page.)",
            R"(FILE - reads the document from standard input, titled "stdin" unless --title
says otherwise.

A script names keys, separated by spaces:
  Down PgDn F3 Enter Esc Ctrl+C Shift+F1 Num8   keys by name
  "some text"                                   typed character by character
  N 3 ;                                         one character, typed
  0x3B00                                        a BIOS key word, in hex
  Right*51                                      repeated
  # a comment, to the end of the line
Letter case in names does not matter, and keys go by their other common names
too: PageDown, PageUp, Escape, Return, Insert, Delete, ArrowUp and the like.
A script types at most 65536 keys.

T writes files and prints as under 'mervalo view' (see 'mervalo view --help');
what it could not write is said on stderr. With --files DIR, DIR is the drive
the document sees: a name is a DOS path from DIR, taken as DOS takes it (any
letter case, 8.3), and nothing outside DIR is written.)",
            runScreen},
    VerbRow{"html", html, "FILE", OperandCount::one,
            "write OUTPUT, one self-contained web page that shows FILE with the same viewer, "
            "compiled for WebAssembly",
            R"(Writes OUTPUT, one HTML file that shows FILE as the DOS executable does: the
80 x 25 screen, the same keys, and Esc to end, which leaves the page on the
screen. The page runs the viewer itself, compiled for WebAssembly, and needs
nothing else: open it from disk in a current browser, or put it on a web site.)",
            R"(T writes the document as a download under the name typed; LPT1 and LPT2 open
the browser's print dialog for it. Over the status row, until the next key, the
page says what the PC leaves unsaid: Pattern not found after F or C without a
hit, Written to NAME (N bytes) after a download, Printed to LPT1 with the
browser's print dialog after a print. ? (between commands, where the viewer
has no use for it) shows the keys over the screen until the next key.

FILE is an executable made by build, or a text file, converted exactly as build
converts it.)",
            runHtml},
    VerbRow{"extract", extract, "FILE", OperandCount::one,
            "write the document an executable carries as a text file again",
            R"(Writes the document that the executable FILE carries as a text file: UTF-8 with
LF line ends and the markup as it is stored, so that 'mervalo build' of that
file with the same title (see 'mervalo info') makes the same executable again,
byte for byte. Executables of other builds are read too, wherever their viewer
puts the document, as long as the document itself has this layout. Without
-o, the text goes to standard output.)",
            R"(FILE may be a text file too, converted exactly as build converts it (from UTF-8:
--cp437 here is about the text written): extract then writes what the
executable would store. FILE - reads it from standard input.)",
            runExtract},
    VerbRow{"info", info, "FILE", OperandCount::one,
            "the title, size, room left, bookmarks, colours and longest line",
            R"(Tells what FILE holds: its title; its lines; the bytes of its text and of its
line table; the viewer's size, its layout and the room left (in the 64 KiB
segment, or of the large layout's text limit); the bookmarks, with the F key
and the line each press of it goes to; the colours its escapes set; its longest
line; and whether bit 7 of a colour blinks or brightens the background.)",
            kFileOperand, runInfo},
    VerbRow{"check", check, "FILE", OperandCount::oneOrMore,
            "the problems of documents, as FILE:LINE:COLUMN: error|warning: lines",
            R"(Reports every problem of each FILE on standard output, one a line, as
FILE:LINE:COLUMN: SEVERITY: WHAT (or FILE: SEVERITY: WHAT for the file as a
whole), the form editors and CI jump to. An error is what build refuses the
file for; a warning, what it builds all the same but will not show as meant
(build prints the warnings too); a note, what is good to know, such as how much
of the room for a document the text takes. FILE is a text file, converted
exactly as build converts it, or an executable, whose document is checked; -
reads standard input, named "stdin".)",
            R"(It warns of:
  - a tilde and one hex digit without a second: the tilde is dropped
  - a tilde, or a tilde and a number sign, at the end of a line
  - a bookmark for a character no F key goes to (only 1 to 9 and 0)
  - a second bookmark for the same F key (and says which press goes where)
  - text past the last column that Right can reach: Right stops 1,020
    columns in, so about 1,100 columns of a line can be seen
  - a tab, which shows as one cell, not as spaces (--tabs N writes spaces up to
    a stop every N columns)
  - a colour escape whose foreground is its background: invisible text
  - a colour escape that leaves its colour running to the end of the
    document, such as ~25 in "holds ~25 entries": at its own place, and then
    the lines it colours, in one warning with their count and first and last
  - a file name that the title row cannot show as it stands

It notes a text that begins with a colour escape whose background is not
black: the viewer fills the whole window in it, and ~07 in front of it keeps
the rest of the window in the default colours.

Of each kind of problem, the first five are listed and the rest counted in
one record at the next one's place, with the first and last line they stand
in; --transliterate's hint is said once, with the count of the characters it
would change. A long ANSI sequence is quoted by its start and its length.

Exits with 0 when no FILE has an error or a warning, 1 when there are warnings
only, 2 when there is an error or a FILE cannot be read.)",
            runCheck},
};

// Each verb's bit is its place in the table, and every bit of `all` has its row.
constexpr bool verbBitsAreTheirPlaces() {
  VerbSet seen = 0;
  for (size_t i = 0; i < kVerbs.size(); ++i) {
    // Row 0, build, must have the bit 1, view 2, screen 4, and so on up to check, row 6, with 64.
    // Rows that changed places, or two rows with the same bit, fail here.
    if (kVerbs[i].bit != 1u << i) return false;
    seen |= kVerbs[i].bit;
  }
  // The seven rows add up to 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127, and `all` must be just that. A
  // verb put into `all` without a row leaves a bit missing from `seen`, and a row whose bit is not
  // in `all` leaves one too many; the comparison finds both.
  return seen == all;
}
// verbNames and findOption tell verbs apart by their bits alone. If two verbs shared one, each
// would take the other's options, so the compiler refuses such a table.
static_assert(verbBitsAreTheirPlaces(), "a verb row's bit is not its place in the table");

// Rows share an identity exactly when they share a name, never for the same verb, and every
// identity has a row.
constexpr bool optionIdentitiesAreNames() {
  // One mark for each Option, false until a row names it. An identity at or past kOptionCount
  // would index outside the array, which is not allowed in a constant expression, so compiling
  // stops there. A count that is too large leaves a mark false and fails at the end instead.
  std::array<bool, kOptionCount> named{};
  for (const OptionRow& row : kOptions) {
    named[static_cast<size_t>(row.id)] = true;
    for (const OptionRow& other : kOptions) {
      // A row shares its identity and its verbs with itself, so without this the overlap test
      // below would reject each row that has a verb.
      if (&other == &row) continue;
      // The two comparisons must agree. Both true is a permitted pair, such as the two --cp437
      // rows; both false is two separate options. One true and one false means an identity with
      // two names, or a name with two identities, and then the option a user typed and the one the
      // code asks for could differ.
      if ((other.id == row.id) != (other.name == row.name)) return false;
      // Rows of one identity must not share a verb. The two --json rows pass, because info & check
      // is 0. If check were added to the first of them, findOption would return that row for
      // check, with info's help text, and the second would never be reached.
      if (other.id == row.id && (other.verbs & row.verbs) != 0) return false;
    }
  }
  // A mark that is still false belongs to an Option without a row: code could ask for it, but no
  // user could type it.
  return std::find(named.begin(), named.end(), false) == named.end();
}
// With this, a verb and a full name lead to one row at most. Aliases take no part in the check, so
// a new short name has to be compared by hand with those of the other options its verbs take.
static_assert(optionIdentitiesAreNames(), "an option's identity and its name disagree");

// What it says of FILE and of - stands also in kFileOperand and in the texts of several verbs, so
// a change in how FILE is read has to be made in each of them.
constexpr std::string_view kCommandAbout =
    R"(Turns a plain text file into one small DOS executable that shows it full-screen in
80 x 25 text mode, and shows such documents here without DOS: in this terminal,
as a picture, or on a web page.

FILE is an executable made by build, or a text file, converted exactly as build
converts it; - reads it from standard input. An OUTPUT of - is standard output.)";

// Prose that no code here checks against the viewer, so a changed key has to be changed here by
// hand. The bookmark line follows the markup's numbering, in which ~#1 to ~#9 belong to F1 to F9
// and ~#0 to F10, as build's details say too. The keys of less are left to view's details, because
// they work only with --less-keys.
constexpr std::string_view kViewerKeys =
    R"(  Up, Down      scroll one line
  PgUp, PgDn    scroll a page (22 lines; one line of the old page stays)
  Left, Right   scroll 20 columns sideways
  Home, End     go to the start, or to the last page
  N             go to a line: type its number on the status row, Enter
  F             find a text, without regard to case; its line comes to the top
  C             find the same text again, from the line below the top one
  F1 ... F10    jump to the bookmark marked ~#1 ... ~#9, ~#0
  T             write the document to a file or print it: type a name, Enter
  Esc           end; the page stays on the screen)";

// Nothing ties these numbers to the kExit constants that main and the verbs return, so the two
// have to be changed together. check gives 1 and 2 a meaning of their own, which its details in
// kVerbs spell out again.
constexpr std::string_view kExitStatuses =
    R"(  0   done; for check, no error and no warning
  1   bad input: a file that cannot be read, converted or written; for check,
      warnings only
  2   the command line is wrong: an unknown verb or option, a missing operand,
      an --encoding name that 'iconv -l' does not list; or standard output
      cannot be written (a full disk, a closed pipe); for check, also an error
      or a file that cannot be read)";

// The command lines are plain text and are not checked against kOptions: when an option is renamed
// or its value changes form, the examples that use it must follow. The indentation sets each
// explanation off from its command, and is part of the text.
constexpr std::string_view kExamples =
    R"(  mervalo build notes.txt -o NOTES.EXE --title "Release notes"
      make the DOS executable, with a title of its own
  mervalo build notes.txt -o NOTES.EXE --pack --tabs 8
      the same program packed, its tabs written as spaces
  mervalo view NOTES.EXE +120
      read it in this terminal, from line 120
  ls -l | mervalo view
      read a pipe: without FILE, view reads standard input that is no terminal
  mervalo view notes.txt | head
      into a pipe, view writes the text, as extract does
  mervalo check notes.txt
      every problem of the text, as FILE:LINE:COLUMN: lines
  mervalo screen NOTES.EXE --keys 'PgDn F "cache" Enter' --png page.png
      the screen after some keys, as the PC shows it
  mervalo extract LOGO.EXE --ansi -o logo.ans
      the document back out as ANSI art, with its SAUCE record)";

// The rule for SOURCE_DATE_EPOCH is also told in the help of extract's --ansi row, which adds the
// form of the value and what a wrong one leads to. A change to one needs the other.
constexpr std::string_view kEnvironment =
    R"(TERM is the terminal type that view drives through terminfo; view refuses a
type that terminfo does not know or that cannot move the cursor. ESCDELAY is how
long, in milliseconds, view waits for the rest of a key sequence behind an Esc
(default 25).

SOURCE_DATE_EPOCH, where set, is the date that extract --ansi writes into the
SAUCE record of a document that carries none, in place of today, so that its
output repeats byte for byte.

LANG, LC_ALL and LC_CTYPE are not read: a text is UTF-8 unless --cp437 or
--encoding says otherwise, whatever the locale; view writes UTF-8 to the
terminal; the messages are in English.)";

// The help of --png names the same font by its package, so a change of font touches both texts.
constexpr std::string_view kFiles =
    R"(/usr/share/consolefonts/default8x16.psf.gz
    the VGA console font in code page 437 order, of Debian's console-data
    package, that screen --png draws the glyphs with; read at run time)";

// The mention of lp repeats the default that the --lpt1 and --lpt2 rows state.
constexpr std::string_view kSeeAlso =
    R"(iconv(1) and iconv -l, for the names --encoding takes; less(1); lp(1), which T
runs to print; terminfo(5); dosbox(1), to run the executables.)";

}  // namespace

// The texts above are in the unnamed namespace, so other files reach them only through these
// functions. Each returns a view of a string literal: nothing is copied, and the caller may keep
// the view as long as it likes.
std::string_view commandExamples() {
  return kExamples;
}
std::string_view environmentVariables() {
  return kEnvironment;
}
std::string_view filesUsed() {
  return kFiles;
}
std::string_view seeAlso() {
  return kSeeAlso;
}

// The span spares callers the array's size, which changes with each new row. An option with
// several rows comes up once for each of them, so a caller that walks the table meets --ansi
// twice, with a different help and different verbs.
std::span<const OptionRow> optionTable() {
  return kOptions;
}
// The order is that of the bits: place k holds the verb whose bit is 1 << k. help is not a row, so
// main adds that name itself when it gathers the names to suggest for a mistyped verb.
std::span<const VerbRow> verbTable() {
  return kVerbs;
}
std::string_view commandAbout() {
  return kCommandAbout;
}
std::string_view viewerKeys() {
  return kViewerKeys;
}
std::string_view exitStatuses() {
  return kExitStatuses;
}
// info puts the same string into its JSON, also when all it has to report is an error.
std::string_view toolVersion() {
  return MERVALO_VERSION;
}

// The whole name must match, letter case included: "build" is found, while "Build", "buil" and
// "help" are not. Unknown names give nullptr, which main tests for before it uses the row, and
// turns into the message with the nearest name.
const VerbRow* findVerb(std::string_view name) {
  auto found = std::find_if(kVerbs.begin(), kVerbs.end(),
                            [&](const VerbRow& row) { return row.name == name; });
  // The end iterator refers to no row, so it must be ruled out before the dereference. &*found
  // then gives a plain pointer whatever iterator type the library's std::array uses.
  return found == kVerbs.end() ? nullptr : &*found;
}

// Gives the aliases in the order the table has them, then the full name, so the list holds at
// least one entry. --output gives "-o" and "--output"; --title, which has no alias, only
// "--title". The views point into the strings of the row and hold no text of their own.
std::vector<std::string_view> optionNameList(const OptionRow& row) {
  std::vector<std::string_view> names;
  for (std::string_view rest = row.aliases; !rest.empty();) {
    size_t space = rest.find(' ');
    // Without a space left, `space` is npos and substr takes all of `rest`, as for the single
    // alias "-N". For an alias field of "-a -b" the space is found at 2: "-a" is stored, and the
    // next round starts with "-b".
    names.push_back(rest.substr(0, space));
    // npos needs a case of its own: npos + 1 wraps to 0, so substr would return the same `rest`
    // again and the loop would not end. Two spaces in a row would put an empty name on the list,
    // so the table separates aliases by one.
    rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
  }
  // The full name goes last, whatever the aliases are; shortestName depends on that order.
  names.push_back(row.name);
  return names;
}

// With ", " as the separator, --output becomes "-o, --output", and an option without aliases is
// its name alone.
std::string optionNames(const OptionRow& row, std::string_view separator) {
  std::string names;
  for (std::string_view name : optionNameList(row)) {
    // `names` is empty only before the first name is added, so the separator falls between names
    // and neither before nor after them.
    if (!names.empty()) names += separator;
    names += name;
  }
  return names;
}

// Aliases count as much as the full name, but only whole: "--out" is not a name of --output. An
// abbreviation would have to be resolved by the caller.
bool hasName(const OptionRow& row, std::string_view name) {
  std::vector<std::string_view> names = optionNameList(row);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// No lengths are compared: the first entry is taken, which is the first alias if there is one, so
// the table must put the shortest alias first. --quiet gives "-q", --plain gives "--plain". The
// vector is gone when the function returns, but the view is copied out of it and points at the
// row's text.
std::string_view shortestName(const OptionRow& row) {
  return optionNameList(row).front();
}

// The verb decides between rows that share a name: for --bright-backgrounds, build gets the row
// about the executable it makes, while view, screen and html get the one about how colours are
// shown. nullptr means that this verb does not take the name, even if another verb does.
const OptionRow* findOption(const VerbRow& verb, std::string_view name) {
  for (const OptionRow& row : kOptions) {
    // The bit is tested first, which spares building a list of names for rows that belong to other
    // verbs. Since rows of one name never share a verb, the first match by full name is also the
    // only one.
    if ((row.verbs & verb.bit) && hasName(row, name)) return &row;
  }
  return nullptr;
}

// Walks the table, not the set, so the names come in the table's order however the set was put
// together: view | screen with ", " gives "view, screen". An empty set gives an empty string, and
// a bit that no verb has adds nothing.
std::string verbNames(VerbSet set, std::string_view separator) {
  std::string names;
  for (const VerbRow& verb : kVerbs) {
    if (!(set & verb.bit)) continue;
    // Tests the text so far, not the place in the table, because the first verb of the set need
    // not be the first row.
    if (!names.empty()) names += separator;
    names += verb.name;
  }
  return names;
}
