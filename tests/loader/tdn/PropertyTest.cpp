/*
 * Checks the tagged value type that carries scene properties, and the two containers around it.
 * The Property tests pin down which type a constructor selects, where long strings are cut and
 * what a setter leaves behind; the others cover lookup by name and who owns an array's storage.
 */
#include <gtest/gtest.h>

#include <string>

#include "loader/Property.h"

namespace {

TEST(Property, DefaultIsIntZeroWithEmptyName) {
    Loader::Property p;
    EXPECT_EQ(p.type, Loader::PropertyType::Int);
    EXPECT_STREQ(p.name, "");
    EXPECT_EQ(p.intValue(), 0);
}

TEST(Property, ShortcutsAndCutsAtTheFieldSizes) {
    const Loader::Property uv("MatUV", 0, 0, 1, 1);
    EXPECT_EQ(uv.type, Loader::PropertyType::Float4);
    EXPECT_FLOAT_EQ(uv.floatAt(2), 1.0f);

    const std::string longName(40, 'n');
    const std::string longText(400, 't');
    const Loader::Property text(longName.c_str(), longText.c_str());
    EXPECT_EQ(text.type, Loader::PropertyType::Text);
    // Of 40 characters 31 are kept, and of 400 text characters 299; both results still end in a
    // terminator.
    EXPECT_EQ(std::string(text.name), longName.substr(0, 31));
    EXPECT_EQ(std::string(text.text()), longText.substr(0, 299));
}

TEST(Property, SettersClearStaleBytes) {
    Loader::Property p("name", "a long text that would otherwise linger");
    p.setInt(7);
    // Offsets 4 and 20 lie beyond a four-byte int but within the length of the 39-character text.
    EXPECT_EQ(p.value[4], 0);
    EXPECT_EQ(p.value[20], 0);
}

TEST(PropertyList, FindReturnsTheFirstExactMatch) {
    Loader::PropertyList list(nullptr, 3);
    list[0] = Loader::Property::integer("layer", 1);
    list[1] = Loader::Property::integer("Layer", 2);
    list[2] = Loader::Property::integer("layer", 3);
    ASSERT_NE(list.find("layer"), nullptr);
    EXPECT_EQ(list.find("layer")->intValue(), 1);
    EXPECT_EQ(list.find("Layer")->intValue(), 2);
    // A prefix of a stored name is no match.
    EXPECT_EQ(list.find("lay"), nullptr);
}

TEST(Array, OwnsOnlyWhatItAllocates) {
    Loader::Array<Loader::Property> empty(nullptr, 0);
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.owned());

    int values[3] = {1, 2, 3};
    Loader::Array<int> view(values, 3);
    EXPECT_FALSE(view.owned());
    EXPECT_EQ(view.size(), 3);

    Loader::Array<Loader::Property> owned(nullptr, 2);
    EXPECT_TRUE(owned.owned());
    EXPECT_EQ(owned[1].type, Loader::PropertyType::Int);
    Loader::Array<Loader::Property> moved(std::move(owned));
    EXPECT_TRUE(moved.owned());
    // The source is read after the move on purpose: it must have given up its storage.
    EXPECT_TRUE(owned.empty());
}

TEST(Property, ElementCarriesNullForAMissingElement) {
    const Loader::Property p = Loader::Property::element("parent", nullptr);
    EXPECT_EQ(p.type, Loader::PropertyType::Element);
    EXPECT_EQ(p.handle(), nullptr);
}

}  // namespace
