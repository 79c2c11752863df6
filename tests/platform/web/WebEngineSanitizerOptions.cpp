// Chromium inside the web engine trips the sanitizers by itself: a delete of a mismatched size and
// leaks in the engine's and fontconfig's own code. The sanitizers read these defaults before the
// environment's options, so our own code stays checked.
extern "C" {

const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}
}
