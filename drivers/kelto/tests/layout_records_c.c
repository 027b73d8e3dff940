/* The record headers compiled as C, the module's language. */
#include "layout_records.h"

static const struct layout_entry table[] = {
	LAYOUT_RECORDS(LAYOUT_SIZE_ENTRY, LAYOUT_OFFSET_ENTRY)
};

const struct layout_entry *layout_records_c(size_t *count)
{
	*count = sizeof(table) / sizeof(table[0]);
	return table;
}
