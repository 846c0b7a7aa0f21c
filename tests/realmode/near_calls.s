# Calls and returns of every form the 16-bit conversion changes.
	.code16gcc
	.text
caller:
	call	callee
	call	*%edi
	call	*table(,%edx,4)
	ret
callee:
	ret
