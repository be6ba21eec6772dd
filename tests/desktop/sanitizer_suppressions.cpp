// The font and SVG libraries keep caches that live until the process ends by design: the font
// configuration the figures make current once, the font maps and glyph caches of each thread that
// rasterised. LeakSanitizer would report them at exit; they are not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango\n"
         "leak:libpangocairo\n"
         "leak:libpangoft2\n"
         "leak:libharfbuzz.so\n"
         "leak:libfreetype.so\n"
         "leak:libcairo.so\n"
         "leak:librsvg\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libgio\n";
}

// The program's standard error is part of what its tests compare: the list of suppressions used is
// not printed.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
