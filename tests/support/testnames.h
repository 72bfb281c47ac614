#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Names for the cases of parameterised tests, which gtest allows only letters, digits and '_'.
namespace TestNames {

// A test name made of a sentence: every character other than a letter or a digit becomes '_'.
inline std::string fromSentence(std::string sentence)
{
    for (char &c : sentence)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return sentence;
}

// Names each case of a table by its sentence, the `name` member.
struct BySentence
{
    template<typename Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return fromSentence(info.param.name);
    }
};

} // namespace TestNames
