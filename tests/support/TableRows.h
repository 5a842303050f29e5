// Table-driven tests: each row is a struct whose `name` also names its test.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Gives each instance of a parametrised test its row's name.
struct RowName
{
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};
