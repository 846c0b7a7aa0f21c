# Calls and returns of every form the 16-bit conversion changes.
	.code16gcc
	.text
caller:
	callw	callee
	callw	*%di
	callw	*table(,%edx,4)
	retw
callee:
	retw
