#pragma once
// The receiver of a JSON value walk and the text writer built on it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace util
{

namespace detail
{

class JsonVisitor
{
public:
    virtual ~JsonVisitor();
    virtual void visit(const std::string& key, std::nullptr_t) = 0;
    virtual void visit(const std::string& key, bool value) = 0;
    virtual void visit(const std::string& key, int64_t integer, double real) = 0;
    virtual void visit(const std::string& key, const std::string& value) = 0;
    virtual void beginObject(const std::string& key) = 0;
    virtual void endObject() = 0;
    virtual void beginArray(const std::string& key) = 0;
    virtual void endArray() = 0;
};

} // namespace detail

// Writes compact JSON (or tab-indented JSON when pretty). Every character outside 0x20 to 0x7E is
// escaped as UTF-16 units, so text that is valid UTF-8 gives pure ASCII; bytes that form no character
// are copied unchanged, so that whatever is written reads back equal.
class JSONWriter final : public detail::JsonVisitor
{
public:
    explicit JSONWriter(bool pretty);
    ~JSONWriter() override;

    void visit(const std::string& key, std::nullptr_t) override;
    void visit(const std::string& key, bool value) override;
    void visit(const std::string& key, int64_t integer, double real) override;
    void visit(const std::string& key, const std::string& value) override;
    void beginObject(const std::string& key) override;
    void endObject() override;
    void beginArray(const std::string& key) override;
    void endArray() override;

    const std::string& output() const noexcept { return m_output; }
    std::string takeOutput() noexcept { return std::move(m_output); }

    // Appends the escaped form of UTF-8 text (without quotes).
    static void appendEscaped(std::string& out, const std::string& text);
    // Appends a number as the writer prints it (integers as integers, other doubles in their shortest
    // round-trip form); false when the conversion failed.
    static bool appendNumber(std::string& out, int64_t integer, double real);

private:
    struct Frame
    {
        int32_t kind; // 0 root, 4 array, 5 object
        uint8_t first;
    };

    void separatorAndKey(const std::string& key);
    void newlineAndIndent(size_t tabs);

    std::deque<Frame> m_stack;
    int m_pretty;
    std::string m_output;
};

} // namespace util
