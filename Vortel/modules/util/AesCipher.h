#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// AES core (128-bit block): the CPU's AES instructions where present, lookup tables elsewhere. The round
// keys live in the context, so a key schedule is computed before each run of blocks.
class AesContext
{
public:
    enum Mode
    {
        MODE_ECB = 0,
        MODE_CBC = 1 // chaining with an all-zero initialisation vector
    };

    static constexpr size_t BLOCK_SIZE = 16;

    // Sets block words, key words and rounds for sizes of 128, 192 or 256 bits;
    // leaves all three at 0 for any other size.
    void setup(int keyBits, int blockBits);
    void expandEncryptKey(const uint8_t* key);
    void expandDecryptKey(const uint8_t* key);
    void encryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const;
    void decryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const;
    void encryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void decryptBlock(const uint8_t in[16], uint8_t out[16]) const;

    // Whether runs use the CPU's AES instructions (present and allowed). Allowing them is the default;
    // tests turn them off to run the table path on the same machine.
    static bool usesAesInstructions();
    static void setAesInstructionsAllowed(bool allowed);

    int blockWords() const { return m_blockWords; }
    int keyWords() const { return m_keyWords; }
    int rounds() const { return m_rounds; }

protected:
    void wipeRoundKeys();

    int m_blockWords = 0;
    int m_keyWords = 0;
    int m_rounds = 0;
    uint32_t m_roundKeys[120] = {};
};

// AES in cipher-block chaining with a zero initialisation vector over whole buffers.
class AesCipher : public AesContext
{
public:
    enum PadMode
    {
        PAD_MODE_PKCS7 = 0,
        PAD_MODE_ISO10126 = 1,
        PAD_MODE_NOPAD = 2
    };

    enum KeyLengthBits
    {
        KEY_LENGTH_FROM_KEY = 0,
        KEY_LENGTH_128 = 1,
        KEY_LENGTH_192 = 2,
        KEY_LENGTH_256 = 3
    };

    struct Destroyer
    {
        void operator()(AesCipher* cipher) const { AesCipher::destroy(cipher); }
    };
    using Ptr = std::unique_ptr<AesCipher, Destroyer>;

    // Throws lang::Exception when the key length does not fit.
    static Ptr create(const uint8_t* key, size_t keyLength, int keyLengthBits, int padMode);
    static Ptr create(const std::vector<uint8_t>& key, int keyLengthBits, int padMode)
    {
        return create(key.data(), key.size(), keyLengthBits, padMode);
    }
    // Overwrites the stored key with zeros, then frees the cipher.
    static void destroy(AesCipher* cipher);

    // The output becomes exactly the ciphertext; an empty input leaves it untouched.
    // Throws lang::Exception for PAD_MODE_NOPAD and a length that is not a multiple of 16.
    void encrypt(const uint8_t* in, size_t length, std::vector<uint8_t>& out);
    void encrypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
    {
        encrypt(in.data(), in.size(), out);
    }

    // False for a length that is not a multiple of 16 or a last byte above 16.
    bool decrypt(const uint8_t* in, size_t length, std::vector<uint8_t>& out);
    bool decrypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
    {
        return decrypt(in.data(), in.size(), out);
    }

    int padMode() const { return m_padMode; }

private:
    AesCipher(const uint8_t* key, size_t keyLength, int keyLengthBits, int padMode);
    ~AesCipher();
    void wipeKey();

    std::vector<uint8_t> m_key;
    int m_padMode;
};
