| Named entry points for the arith test programs (included, not assembled on
| its own). After bench.inc and the vector table (which end at 0x400):
|     snippet_table            | 0x400: address of the name table
|     snippet add_b_dd         | the label add_b_dd, listed under its name
|     add.b %d1,%d0
|     ...
|     end_snippets
| The name table lives in text subsection 1, after all the code: entries of a
| NUL-terminated name, padding to an even address and the entry's long
| address; an empty name ends it. Entries keep the order of the source.
	.macro snippet_table
	.long	snippet_names
	.text 1
snippet_names:
	.text 0
	.endm

	.macro snippet name
	.text 1
	.asciz	"\name"
	.balign	2
	.long	\name
	.text 0
\name:
	.endm

	.macro end_snippets
	.text 1
	.byte	0
	.balign	2
	.text 0
	.endm
