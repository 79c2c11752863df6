#pragma once

#include <QtGlobal>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

// libjpeg reports a fatal error through error_exit, which must not return: this handler keeps the
// message and jumps back to the caller's setjmp(jump). Warnings (data that ends early, for example)
// are dropped, as libjpeg's own decoders do. The manager must stay the first member.
struct JpegErrorHandler
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};

    jpeg_error_mgr *install()
    {
        jpeg_std_error(&manager);
        manager.error_exit = &JpegErrorHandler::onError;
        manager.output_message = [](j_common_ptr) {};
        return &manager;
    }
    void copyMessage(char *out) const { qstrncpy(out, message, JMSG_LENGTH_MAX); }

private:
    [[noreturn]] static void onError(j_common_ptr cinfo)
    {
        auto *self = reinterpret_cast<JpegErrorHandler *>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, self->message);
        std::longjmp(self->jump, 1);
    }
};
