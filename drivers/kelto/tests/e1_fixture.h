// The E1 board of the data path and regulator tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "e1_board.h"

namespace e1_test {

class E1_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		board = std::make_unique<E1_Board>();
		ASSERT_EQ(board->load_rc, 0);
	}
	std::unique_ptr<E1_Board> board;
};

} // namespace e1_test
