import _tavro_py_cdk


def test_module_imports_with_its_doc():
    assert _tavro_py_cdk.__doc__ == "The Tavro Python CDK module"
