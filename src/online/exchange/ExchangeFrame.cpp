/*
 * Frame writes each field as its decimal length, ":", the bytes and ","; Unframe walks that layout
 * back field by field and gives nothing on any departure from it.
 */
#include "ExchangeFrame.h"

namespace exchange {

std::string Frame(const std::vector<std::string>& fields)
{
    std::string message;
    for (const std::string& field : fields) {
        message += std::to_string(field.size());
        message += ':';
        message += field;
        message += ',';
    }
    return message;
}

std::optional<std::vector<std::string>> Unframe(std::string_view bytes)
{
    std::vector<std::string> fields;
    while (!bytes.empty()) {
        std::size_t length = 0;
        std::size_t digits = 0;
        while (digits < bytes.size() && bytes[digits] >= '0' && bytes[digits] <= '9') {
            length = length * 10 + std::size_t(bytes[digits] - '0');
            ++digits;
            // Checked after each digit, so a long run of digits is refused before length can
            // overflow.
            if (length > maxFieldBytes)
                return std::nullopt;
        }
        if (digits == 0 || (digits > 1 && bytes[0] == '0'))
            return std::nullopt;
        if (digits >= bytes.size() || bytes[digits] != ':')
            return std::nullopt;
        bytes.remove_prefix(digits + 1);
        // For "3:abc,", after "3:" is dropped, "abc," remains: length 3 needs four bytes, with ","
        // at index 3.
        if (bytes.size() < length + 1 || bytes[length] != ',')
            return std::nullopt;
        fields.emplace_back(bytes.substr(0, length));
        bytes.remove_prefix(length + 1);
    }
    // Empty input yields zero fields.
    return fields;
}

} // namespace exchange
