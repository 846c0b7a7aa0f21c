# A function that takes a stack argument, as -mrtd compiles it: the 16-bit call check must
# refuse it, naming it.
	.code16gcc
	.text
takesFour:
	movl	4(%esp), %eax
	ret	$4
