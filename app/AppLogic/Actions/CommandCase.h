/*
 * Turns one macro line into a command struct that knows its own printed name and the labels of its
 * values, all at compile time. The macros declare any carried members, then turn the struct name
 * into `name` through CaseNameText and the member names into `labels`. The printing code pairs
 * labels with members by position, so both must keep the same count and order. Renaming a struct
 * or a labelled member therefore changes the printed text.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// A command case's name: its struct's name with the first letter in lower case.
template <std::size_t Size>
struct CaseNameText {
    // Left implicit so that a string literal can stand as the argument of `caseNameOf`; `Size` is
    // deduced from it and counts the closing null.
    constexpr CaseNameText(const char (&typeName)[Size])
    {
        for (std::size_t index = 0; index < Size; ++index) {
            text[index] = typeName[index];
        }
        // Only the first character can change, and only from A to Z: "OpenUrl" becomes "openUrl",
        // while a name starting in lower case stays as it is.
        if (text[0] >= 'A' && text[0] <= 'Z') {
            text[0] = static_cast<char>(text[0] - 'A' + 'a');
        }
    }

    // Leaves out the closing null: "OpenUrl" has Size 8 and gives a view of 7 characters.
    constexpr std::string_view view() const { return { text.data(), Size - 1 }; }

    // Must stay public, because a class can be the type of a template argument only if its data
    // members are public and not mutable.
    std::array<char, Size> text {};
};

// The view points into the template argument object, which lives for the whole run, so it can be
// kept without a copy.
template <CaseNameText typeName>
inline constexpr std::string_view caseNameOf = typeName.view();

// One case of a command or intent family, declared in one line: a struct named as the case (in
// upper camel case) with the carried values as members in order; `name` is the case name and
// `labels` holds the members' names, which are the labels of the printed form.
#define PELMORA_CASE_NAME(Type) static constexpr std::string_view name = caseNameOf<#Type>;
// Declares no `labels`, which the printing code takes to mean that nothing is carried.
#define PELMORA_CASE(Type)                                                                                             \
    struct Type {                                                                                                      \
        PELMORA_CASE_NAME(Type)                                                                                        \
    }
// A type with a comma in it, such as a map's, cannot be passed directly: the preprocessor would
// split it into two arguments.
#define PELMORA_CASE_1(Type, Type1, member1)                                                                           \
    struct Type {                                                                                                      \
        Type1 member1;                                                                                                 \
        PELMORA_CASE_NAME(Type)                                                                                        \
        static constexpr std::array<std::string_view, 1> labels { #member1 };                                          \
    }
#define PELMORA_CASE_2(Type, Type1, member1, Type2, member2)                                                           \
    struct Type {                                                                                                      \
        Type1 member1;                                                                                                 \
        Type2 member2;                                                                                                 \
        PELMORA_CASE_NAME(Type)                                                                                        \
        static constexpr std::array<std::string_view, 2> labels { #member1, #member2 };                                \
    }
#define PELMORA_CASE_3(Type, Type1, member1, Type2, member2, Type3, member3)                                           \
    struct Type {                                                                                                      \
        Type1 member1;                                                                                                 \
        Type2 member2;                                                                                                 \
        Type3 member3;                                                                                                 \
        PELMORA_CASE_NAME(Type)                                                                                        \
        static constexpr std::array<std::string_view, 3> labels { #member1, #member2, #member3 };                      \
    }
// A case carrying one value without a label.
#define PELMORA_CASE_UNLABELLED(Type, Type1, member1)                                                                  \
    struct Type {                                                                                                      \
        Type1 member1;                                                                                                 \
        PELMORA_CASE_NAME(Type)                                                                                        \
        static constexpr std::array<std::string_view, 1> labels { "" };                                                \
    }
