// Decoding a long recording can be asked to stop part-way: the window was
// closed or the program was told to end while it decoded. Decoders test the
// request between chunks and then return DecodeResult::stopped. The request
// may come from any thread.
#pragma once

namespace kit {

bool decode_stop_requested();
void request_decode_stop();
void clear_decode_stop();

}  // namespace kit
