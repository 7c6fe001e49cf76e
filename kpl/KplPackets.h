#pragma once
// The encoded message cut into length-prefixed pieces and joined again, and
// the two ends of the message path: serialize + encode for sending, join +
// decode + parse for a reassembled buffer.
//
//   reassembled buffer: [envelope image 24][len 4][piece]...[len 4][piece]
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kpl/KplAes.h"
#include "kpl/KplCodec.h"
#include "kpl/KplMessage.h"

class CKplByteBuffer;

// The client's largest piece; no socket may use a larger one.
constexpr int KPL_MAX_PIECE_SIZE = 4000;
// The most a reassembled message may hold.
constexpr size_t KPL_MAX_MESSAGE_BYTES = 16u << 20;

// Empties the destination and moves the source's bytes into pieces of
// maxPiece bytes, the rest into a last one: the number of pieces (0 for an
// empty source, or a maxPiece outside 1..KPL_MAX_PIECE_SIZE, which leaves
// the source alone).
int KplComposePackets(CKplByteBuffer& source, CKplByteBuffer& destination, int maxPiece);

// Empties the destination and joins the pieces of the source into it: the
// number joined, or 0 (logged) for a length above maxPiece, a length of 0 or
// less, or one above the bytes left.
int KplDecomposePackets(const uint8_t* source, size_t count, CKplByteBuffer& destination, int maxPiece);

// Serializes the message and runs the codec's encoding: 1, or 0 when a step
// fails (the output is then unspecified).
int KplEncodeMessage(const KplMessage& message, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, CKplByteBuffer& encoded);

// The same with a codec kept by the caller (its key schedule is reused).
int KplEncodeMessage(const KplMessage& message, CKplCodec& codec, CKplByteBuffer& encoded);

// What the step headers of a decoded message said, for tools that show it.
struct KplDecodeTrace {
    KplCodecStepHeader cipher;
    int32_t cipherDataLength = 0;
    KplCodecStepHeader compress;
    int32_t compressDataLength = 0;
};

// Decodes the joined pieces of one message (the cipher step's input, as
// KplDecomposePackets leaves it) into message with the given codec, which
// keeps its key schedule from message to message: 1, or 0 (message then
// unspecified). The buffer is used up.
int KplDecodeJoined(CKplByteBuffer& joined, CKplCodec& codec, KplMessage& message, KplDecodeTrace* trace = nullptr);

// The same for joined pieces read in place, such as a single fragment's
// piece in its frame: the common form (ciphered, uncompressed) deciphers
// straight into the message body; any other form is copied into scratch
// first, which the caller keeps from message to message.
int KplDecodePieces(const uint8_t* bytes, size_t count, CKplByteBuffer& scratch, CKplCodec& codec, KplMessage& message,
                    KplDecodeTrace* trace = nullptr);

// A message of the common form (ciphered, uncompressed) deciphered straight
// into its body piece by piece as its fragments come, so that its pieces are
// never joined: the same bytes and the same verdict as KplDecodeJoined over
// the joined pieces.
class KplPlainMessageStream {
public:
    // Reads the heads from the first piece and deciphers the rest of it:
    // false (nothing kept) when the message is of another form, or the
    // piece too short to tell; its pieces are then joined for
    // KplDecodeJoined. The codec must keep its key until Finish or Reset.
    bool Start(const uint8_t* piece, size_t count, CKplCodec& codec);
    // Deciphers the next piece.
    void Add(const uint8_t* piece, size_t count);
    // After the last piece: 1 with the message (and the trace, as
    // KplDecodeJoined fills it) when the data came to the length its head
    // gave, else 0. Either way the stream is reset.
    int Finish(KplMessage& message, KplDecodeTrace* trace);
    void Reset();
    bool IsActive() const { return aes_ != nullptr; }

private:
    // Deciphers whole blocks that start at data offset dataBytes_.
    void AddBlocks(const uint8_t* blocks, size_t count);

    const CKplAes* aes_ = nullptr;  // not owned; the codec's; null: not active
    KplCodecStepHeader cipher_;
    int32_t cipherDataLength_ = 0;
    KplCodecStepHeader compress_;
    int32_t compressDataLength_ = 0;
    KplMessageHeader header_;
    size_t bodyEnd_ = 0;  // data offset where the body ends
    std::unique_ptr<uint8_t[]> body_;
    size_t dataBytes_ = 0;    // cipher data taken so far, but for the carry
    uint8_t carry_[16] = {};  // the start of a block that the next piece ends
    size_t carryBytes_ = 0;
};

// Decodes a reassembled buffer into a new envelope and message, both the
// caller's on success (1). On failure (0) both out pointers are null.
int KplDecodeMessage(const uint8_t* bytes, size_t count, std::unique_ptr<KplEnvelope>& envelope,
                     std::unique_ptr<KplMessage>& message, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, int maxPiece, KplDecodeTrace* trace = nullptr);

// The same with a codec kept by the caller (its key schedule is reused).
int KplDecodeMessage(const uint8_t* bytes, size_t count, std::unique_ptr<KplEnvelope>& envelope,
                     std::unique_ptr<KplMessage>& message, CKplCodec& codec, int maxPiece,
                     KplDecodeTrace* trace = nullptr);
