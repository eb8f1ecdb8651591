// Linked into every program of the sanitizer build. Libraries opened at run time
// (Mesa's driver and LLVM, SDL's video and audio back ends) stay mapped until exit,
// so that the leak report at exit can name the library of every frame and
// lsan.supp can suppress the leaks inside those libraries by name. Without this the
// frames of an unloaded library are "<unknown module>" and match no suppression.
extern "C" int dlclose(void*)
{
    return 0;
}
