// RefArray: growth, search, removal with and without release.
#include <gtest/gtest.h>

#include <vector>

#include "core/Ref.h"
#include "core/RefArray.h"

using namespace mosaic;

namespace {

class Tracked : public Ref {
public:
    Tracked(std::vector<int>* log, int number) : _log(log), _number(number) {}
    // The log receives the numbers in order of destruction, so it must outlive the objects.
    ~Tracked() override { _log->push_back(_number); }

private:
    std::vector<int>* _log;
    int _number;
};

class RefArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each object starts with a count of 1, which is the reference held by this list.
        for (int i = 0; i < 4; ++i) objects.push_back(new Tracked(&destroyed, i));
    }
    void TearDown() override {
        // The array goes first and drops its own references. An object still at 1 is then held by
        // this list alone. The loop reads every pointer, so a test whose objects have died must
        // empty the list itself.
        refArrayDestroy(&array);
        for (Tracked* object : objects) {
            if (object->getReferenceCount() == 1) object->release();
        }
    }
    // Room for one more is reserved before each append, so this helper does not depend on append
    // growing the array.
    void fill() {
        for (Tracked* object : objects) {
            refArrayReserveExtra(array, 1);
            refArrayAppend(array, object);
        }
    }

    std::vector<int> destroyed;
    std::vector<Tracked*> objects;
    RefArray* array = nullptr;
};

}  // namespace

TEST_F(RefArrayTest, CreateWithZeroCapacityGivesSevenZeroedSlots) {
    array = refArrayCreate(0);
    EXPECT_EQ(7, array->capacity);
    EXPECT_EQ(0, array->count);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(nullptr, array->items[i]);

    RefArray* sized = refArrayCreate(3);
    EXPECT_EQ(3, sized->capacity);
    refArrayDestroy(&sized);
    EXPECT_EQ(nullptr, sized);
}

TEST_F(RefArrayTest, AppendRetainsAndIndexOfFindsTheFirstMatch) {
    array = refArrayCreate(1);
    fill();
    EXPECT_EQ(4, array->count);
    // One reference belongs to the test and one to the array.
    EXPECT_EQ(2u, objects[0]->getReferenceCount());
    EXPECT_EQ(2, refArrayIndexOf(array, objects[2]));
    EXPECT_TRUE(refArrayContains(array, objects[3]));

    // This object lives on the stack, so it must never be released down to zero.
    Tracked stranger(&destroyed, 99);
    EXPECT_EQ(-1, refArrayIndexOf(array, &stranger));
    EXPECT_FALSE(refArrayContains(array, &stranger));
}

TEST_F(RefArrayTest, CapacityDoublesUntilTheExtraElementsFit) {
    array = refArrayCreate(2);
    refArrayReserveExtra(array, 5);
    // The array is empty, so five slots are needed: 2 doubles to 4, then to 8.
    EXPECT_EQ(8, array->capacity);
    // Eight extra elements fit exactly into eight slots, so nothing grows. refArrayGrow below
    // doubles without asking whether room is needed.
    refArrayReserveExtra(array, 8);
    EXPECT_EQ(8, array->capacity);
    refArrayGrow(array);
    EXPECT_EQ(16, array->capacity);
}

TEST_F(RefArrayTest, AppendIntoAFullArrayGrowsInsteadOfOverrunning) {
    array = refArrayCreate(1);
    for (Tracked* object : objects) refArrayAppend(array, object);
    EXPECT_EQ(4, array->count);
    EXPECT_GE(array->capacity, 4);
    EXPECT_EQ(objects[3], array->items[3]);
}

TEST_F(RefArrayTest, RemoveWithoutReleaseShiftsLaterElementsAndKeepsTheCount) {
    array = refArrayCreate(0);
    fill();
    // The order 0, 1, 2, 3 becomes 0, 2, 3. Passing false leaves the array's reference in the
    // caller's hands, so the count stays at 2 until the release below.
    refArrayRemoveAt(array, 1, false);
    EXPECT_EQ(3, array->count);
    EXPECT_EQ(objects[2], array->items[1]);
    EXPECT_EQ(objects[3], array->items[2]);
    EXPECT_EQ(2u, objects[1]->getReferenceCount());
    objects[1]->release();

    // After the shift, index 2 holds objects[3].
    refArrayRemoveAt(array, 2, true);
    EXPECT_EQ(2, array->count);
    EXPECT_EQ(1u, objects[3]->getReferenceCount());
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(RefArrayTest, ReleaseAllReleasesLastFirstAndEmpties) {
    array = refArrayCreate(0);
    fill();
    for (Tracked* object : objects) object->release();  // the array holds the only reference
    refArrayReleaseAll(array);
    EXPECT_EQ(0, array->count);
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), destroyed);
    // The pointers are dangling now, and TearDown would otherwise read their counts.
    objects.clear();
}

TEST_F(RefArrayTest, DestroyReleasesElementsAndClearsTheCallersPointer) {
    array = refArrayCreate(0);
    fill();
    refArrayDestroy(&array);
    EXPECT_EQ(nullptr, array);
    EXPECT_EQ(1u, objects[0]->getReferenceCount());
    refArrayDestroy(&array);  // no array: nothing happens
}
